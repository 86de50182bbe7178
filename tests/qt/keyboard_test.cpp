// Keyboard play on screen: real key events through Qt's own delivery (the window's focus
// widget, the modality check), offscreen.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "game_fixture.h"
#include "vcl/qt/qt_backend.h"

using namespace vcl;
using vcl::qt::WidgetOf;

namespace {

const QColor kBlack(0, 0, 0);

// A press and release as the window system hands them to the form's window.
void Type(const TForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The events are stamped with the real clock. A press that follows the last release of its
  // key within 2 ms, after a press that lasted 20 ms (a slow handler, under the sanitizers),
  // is the X server's repeat to the game: no hand types that fast, so neither does this one.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  QTest::keyClick(WidgetOf(form)->windowHandle(), key, modifiers);
}

// A key held down: the press, `repeats` auto-repeated presses, then the release.
void Hold(const TForm& form, Qt::Key key, int repeats) {
  QWindow* window = WidgetOf(form)->windowHandle();
  QTest::simulateEvent(window, true, key, Qt::NoModifier, QString(), false);
  for (int i = 0; i < repeats; ++i) {
    QTest::simulateEvent(window, true, key, Qt::NoModifier, QString(), true);
  }
  QTest::simulateEvent(window, false, key, Qt::NoModifier, QString(), false);
}

// A key event stamped with the window system's time, to the window's focused widget, as Qt
// hands one over from the X server.
void Send(const TForm& form, QEvent::Type type, Qt::Key key, unsigned long at) {
  QKeyEvent event(type, key, Qt::NoModifier);
  event.setTimestamp(at);
  QWidget* focused = WidgetOf(form)->focusWidget();
  QApplication::sendEvent(focused != nullptr ? focused : WidgetOf(form), &event);
}

// A key held from `at` for `heldMs`, repeated every 40 ms after the first 500 ms as the X
// server repeats it (a release and a press stamped alike) but, as Qt now and then reports
// such a pair, without the mark of a repeat.
void HoldUnmarked(const TForm& form, Qt::Key key, unsigned long at, unsigned long heldMs) {
  Send(form, QEvent::KeyPress, key, at);
  for (unsigned long t = at + 500; t < at + heldMs; t += 40) {
    Send(form, QEvent::KeyRelease, key, t);
    Send(form, QEvent::KeyPress, key, t);
  }
  Send(form, QEvent::KeyRelease, key, at + heldMs);
}

void Focus(const TButton& button) {
  WidgetOf(button)->setFocus(Qt::OtherFocusReason);
}

QWidget* FocusOf(const TForm& form) {
  return WidgetOf(form)->focusWidget();
}

}  // namespace

TEST_F(QtGame, TheArrowsAndADSteerTheStarWhicheverButtonHasTheFocus) {
  PlayGame([] {
    Click(*Form1->Button1);
    Click(*frmMain->btnstart);
    ASSERT_TRUE(frmMain->hosi1->Visible);
    for (TButton* focused :
         std::initializer_list<TButton*>{frmMain->Button1, frmMain->Button2, frmMain->btnstart}) {
      SCOPED_TRACE(focused->Name);
      Focus(*focused);
      Type(*frmMain, Qt::Key_Right);
      EXPECT_TRUE(frmMain->hosi2->Visible);
      EXPECT_FALSE(frmMain->hosi1->Visible);
      Type(*frmMain, Qt::Key_A);
      EXPECT_TRUE(frmMain->hosi1->Visible);
      Type(*frmMain, Qt::Key_D);
      EXPECT_TRUE(frmMain->hosi2->Visible);
      Type(*frmMain, Qt::Key_Left);
      EXPECT_TRUE(frmMain->hosi1->Visible);
      // No arrow moves the focus on this window.
      for (const Qt::Key arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        Type(*frmMain, arrow);
        EXPECT_EQ(FocusOf(*frmMain), WidgetOf(*focused));
      }
    }
    // Each round pressed "→" as often as "←", and the balance counted every press.
    EXPECT_EQ(frmMain->edtura->Text.get(), "0");
    EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止") << "P was never pressed";
    // The star is where the window shows it.
    Type(*frmMain, Qt::Key_Right);
    EXPECT_GT(CountInside(*frmMain, *frmMain->hosi2, kBlack), 50);
    EXPECT_EQ(CountInside(*frmMain, *frmMain->hosi1, kBlack), 0);
  });
}

TEST_F(QtGame, TabAndShiftTabStillMoveTheFocusOnTheRaceWindow) {
  PlayGame([] {
    Click(*Form1->Button1);
    Focus(*frmMain->Button1);
    Type(*frmMain, Qt::Key_Tab);
    EXPECT_EQ(FocusOf(*frmMain), WidgetOf(*frmMain->Button2));
    Type(*frmMain, Qt::Key_Tab);
    EXPECT_EQ(FocusOf(*frmMain), WidgetOf(*frmMain->btnstart));
    Type(*frmMain, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusOf(*frmMain), WidgetOf(*frmMain->Button2));
  });
}

TEST_F(QtGame, AHeldRightCountsAsOnePress) {
  PlayGame([] {
    Click(*Form1->Button1);
    Click(*frmMain->btnstart);
    Hold(*frmMain, Qt::Key_Right, 30);
    EXPECT_EQ(frmMain->edtura->Text.get(), "1");
    EXPECT_TRUE(frmMain->hosi2->Visible);
    // A held P pauses once, and does not resume at once.
    Hold(*frmMain, Qt::Key_P, 10);
    EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
  });
}

TEST_F(QtGame, AHeldKeyCountsOnceEvenWhenItsRepeatsComeUnmarked) {
  PlayGame([] {
    Click(*Form1->Button1);
    Click(*frmMain->btnstart);
    HoldUnmarked(*frmMain, Qt::Key_Left, 10000, 1500);
    EXPECT_EQ(frmMain->edtura->Text.get(), "-1");
    HoldUnmarked(*frmMain, Qt::Key_P, 20000, 1500);
    EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート") << "a held P paused and resumed";
    HoldUnmarked(*frmMain, Qt::Key_P, 30000, 1500);
    EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
  });
}

// Presses that are not the halves of a repeat still count, however close they come.
TEST_F(QtGame, QuickTapsAndAQuickPressAgainAfterAHoldEachCount) {
  struct Case {
    const char* what;
    unsigned long downMs;  // how long the first press is held
    unsigned long gapMs;   // from its release to the next press
  };
  for (const Case& c : {Case{"two taps in the same millisecond", 0, 0},
                        Case{"two taps 1 ms apart, the first 10 ms long", 10, 1},
                        Case{"a press again 30 ms after a hold", 800, 30}}) {
    SCOPED_TRACE(c.what);
    PlayGame([&c] {
      Click(*Form1->Button1);
      const unsigned long at = 10000;
      Send(*frmMain, QEvent::KeyPress, Qt::Key_Left, at);
      Send(*frmMain, QEvent::KeyRelease, Qt::Key_Left, at + c.downMs);
      Send(*frmMain, QEvent::KeyPress, Qt::Key_Left, at + c.downMs + c.gapMs);
      Send(*frmMain, QEvent::KeyRelease, Qt::Key_Left, at + c.downMs + c.gapMs + 10);
      EXPECT_EQ(frmMain->edtura->Text.get(), "-2");
    });
  }
}

TEST_F(QtGame, PAndPauseStartAndPauseTheRun) {
  PlayGame([] {
    Click(*Form1->Button1);
    for (const Qt::Key key : {Qt::Key_P, Qt::Key_Pause}) {
      SCOPED_TRACE(key);
      Focus(*frmMain->Button1);
      Type(*frmMain, key);
      EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
      EXPECT_TRUE(frmMain->Tbatu->Enabled);
      Type(*frmMain, key);
      EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
      EXPECT_FALSE(frmMain->Tbatu->Enabled);
    }
  });
}

TEST_F(QtGame, KeysDoNothingWhileTheBoxIsOpenAndReturnPressesItsOk) {
  PlayGame([] {
    Click(*Form1->Button1);
    Click(*frmMain->btnstart);
    Click(*frmMain->btnstart);  // paused: the road stands still while the box is open
    Focus(*frmMain->Button2);
    bool sawBox = false;
    std::string uraInBox;
    bool leftInBox = false;
    std::string captionInBox;
    QTimer inBox;
    inBox.setInterval(20);
    QObject::connect(&inBox, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || sawBox) {
        return;
      }
      sawBox = true;
      // As the window system gives them, and straight to the race window's focused button.
      for (const Qt::Key key : {Qt::Key_Right, Qt::Key_D, Qt::Key_P, Qt::Key_Pause}) {
        Type(*frmMain, key);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(WidgetOf(*frmMain->Button2), &press);
      }
      uraInBox = frmMain->edtura->Text;
      leftInBox = frmMain->hosi1->Visible;
      captionInBox = frmMain->btnstart->Caption;
      QTest::keyClick(box, Qt::Key_Return);
    });
    inBox.start();
    // Should Return not close it, the test still ends.
    QTimer::singleShot(10000, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box->button(QMessageBox::Ok)->click();
      }
    });
    const QDeadlineTimer limit(9000);
    ShowMessage("終了！");
    EXPECT_FALSE(limit.hasExpired()) << "Return did not press OK";
    ASSERT_TRUE(sawBox);
    EXPECT_EQ(uraInBox, "0");
    EXPECT_TRUE(leftInBox);
    EXPECT_EQ(captionInBox, "スタート");
    // Once it is closed, the keys steer again.
    Type(*frmMain, Qt::Key_Right);
    EXPECT_TRUE(frmMain->hosi2->Visible);
  });
}

// Return, Enter and Space press the focused button on every window.
TEST_F(QtGame, ReturnAndSpacePressGameStartStartAndBack) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    PlayGame([key] {
      Focus(*Form1->Button1);  // "ゲームスタート"
      Type(*Form1, key);
      ASSERT_TRUE(frmMain->Visible);
      Focus(*frmMain->btnstart);  // "スタート"
      Type(*frmMain, key);
      EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
      Type(*frmMain, key);
      EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
      frmkiroku->Show();
      Focus(*frmkiroku->btnmodoru);  // "戻る"
      Type(*frmkiroku, key);
      EXPECT_FALSE(frmkiroku->Visible);
      EXPECT_TRUE(frmMain->Visible);
    });
  }
}
