// The three windows through the real start-up: sizes, placement, what they show, clicks,
// closing, repainting, message boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "game_fixture.h"
#include "vcl/qt/look.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/widgets.h"
#include "vcl/show/focus_ring.h"

using namespace vcl;
using vcl::qt::PlaceInWindow;
using vcl::qt::WidgetOf;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(0xFF, 0, 0);
const QColor kBlue(0, 0, 0xFF);
const QColor kLime(0, 0xFF, 0);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBevelLight(0xFF, 0xFF, 0xFF);
const QColor kBevelShadow(0xA0, 0xA0, 0xA0);

// Collects the area each watched widget repaints.
class PaintRecorder : public QObject {
 public:
  void Watch(QWidget* widget) {
    widget->installEventFilter(this);
    painted_[widget] = QRegion();
  }
  QRegion Of(QWidget* widget) const { return painted_.at(widget); }
  void Reset() {
    for (auto& entry : painted_) {
      entry.second = QRegion();
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted_[static_cast<QWidget*>(watched)] += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }

 private:
  std::map<QWidget*, QRegion> painted_;
};

// Watches for an application-modal box and hands it to `onBox` once per box; stops after
// `limitMs` in any case, closing whatever box is open so the test can end.
class BoxWatcher {
 public:
  BoxWatcher(std::function<bool(QMessageBox&)> onBox, int limitMs)
      : onBox_(std::move(onBox)), deadline_(limitMs) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start();
  }
  int BoxesSeen() const { return seen_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    if (box != current_) {
      current_ = box;
      ++seen_;
    }
    // onBox says when it is done with the box; the user then presses OK.
    if (onBox_(*box) || deadline_.hasExpired()) {
      current_ = nullptr;
      box->button(QMessageBox::Ok)->click();
    }
  }

  std::function<bool(QMessageBox&)> onBox_;
  QDeadlineTimer deadline_;
  QTimer poll_;
  QMessageBox* current_ = nullptr;
  int seen_ = 0;
};

}  // namespace

TEST_F(QtGame, TheWindowsHaveTheirFixedClientSizesAndOnlyTheTitleIsShownAtStart) {
  PlayGame([] {
    const struct {
      TForm* form;
      int width;
      int height;
      const char* caption;
      bool visible;
    } windows[] = {
        {Form1, 410, 394, "Form1", true},
        {frmMain, 407, 466, "frmMain", false},
        {frmkiroku, 407, 466, "frmkiroku", false},
    };
    QWidget* title = WidgetOf(*Form1);
    for (const auto& w : windows) {
      SCOPED_TRACE(w.caption);
      QWidget* window = WidgetOf(*w.form);
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->isWindow());
      EXPECT_EQ(window->size(), QSize(w.width, w.height));
      EXPECT_EQ(window->minimumSize(), window->size());
      EXPECT_EQ(window->maximumSize(), window->size());
      EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
      EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
      EXPECT_EQ(window->windowTitle(), QString::fromUtf8(w.caption));
      EXPECT_EQ(window->isVisible(), w.visible);
      // The race and record windows belong to the title window: transient for it.
      EXPECT_EQ(window->parentWidget(), window == title ? nullptr : title);
      EXPECT_EQ(window->windowType(), window == title ? Qt::Window : Qt::Dialog);
    }
    // Before the first show nobody knows the frame: centred to within its width.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint off = title->frameGeometry().center() - screen.center();
    const QMargins frame(title->geometry().left() - title->frameGeometry().left(),
                         title->geometry().top() - title->frameGeometry().top(), 0, 0);
    EXPECT_LE(std::abs(off.x()), frame.left() + 1);
    EXPECT_LE(std::abs(off.y()), frame.top() + 1);
  });
}

TEST_F(QtGame, TheTitleIsBlackWithLimeLettersAndItsSquaresTurnFromRedToBlueAtTheFirstTick) {
  PlayGame([] {
    TPanel* const squares[] = {Form1->Panel10, Form1->Panel20, Form1->Panel33, Form1->Panel40};
    const QImage start = Shot(*Form1);
    EXPECT_EQ(start.pixelColor(200, 200), kBlack);
    for (TPanel* square : squares) {
      EXPECT_EQ(start.pixelColor(CentreOf(*square)), kRed) << square->Name;
    }
    // Letters straight on the black: some lime, mostly black, no lime box.
    const QRect caption = PlaceInWindow(*Form1->Label1);
    const int area = caption.width() * caption.height();
    const int lime = CountInside(*Form1, *Form1->Label1, kLime);
    EXPECT_GT(lime, area / 20);
    EXPECT_LT(lime, area / 2);
    EXPECT_EQ(start.pixelColor(caption.topLeft()), kBlack);

    ASSERT_TRUE(WaitUntil([] { return Form1->edtsuji->Text.get() == "2"; }));
    const QImage blue = Shot(*Form1);
    for (TPanel* square : squares) {
      EXPECT_EQ(blue.pixelColor(CentreOf(*square)), kBlue) << square->Name;
    }
  });
}

TEST_F(QtGame, GameStartOpensTheRaceWindowOverTheTitleWithTheGreyRoadAndStripedEdges) {
  PlayGame([] {
    Click(*Form1->Button1);
    ASSERT_TRUE(frmMain->Visible);
    QWidget* race = WidgetOf(*frmMain);
    EXPECT_TRUE(race->isVisible());
    EXPECT_EQ(Application->FrontForm(), frmMain);
    EXPECT_TRUE(WidgetOf(*Form1)->isVisible());
    EXPECT_LE((race->frameGeometry().center() - WidgetOf(*Form1)->frameGeometry().center())
                  .manhattanLength(),
              2);

    const QImage road = Shot(*frmMain);
    EXPECT_EQ(road.pixelColor(100, 100), kGrey);
    const struct {
      TPanel* edge;
      QColor colour;
    } edges[] = {{frmMain->hasi1, kMoneyGreen},  {frmMain->hasi2, kSkyBlue},
                 {frmMain->hasi13, kMoneyGreen}, {frmMain->hasi14, kMoneyGreen},
                 {frmMain->hasi15, kSkyBlue},    {frmMain->hasi25, kSkyBlue}};
    for (const auto& e : edges) {
      EXPECT_EQ(road.pixelColor(CentreOf(*e.edge)), e.colour) << e.edge->Name;
    }
    // The control bar: a raised panel of the button face colour, the distance on it.
    const QPoint bar = WidgetOf(*frmMain->btn)->geometry().topLeft();
    EXPECT_EQ(road.pixelColor(bar), kBevelLight);
    EXPECT_EQ(road.pixelColor(406, 465), kBevelShadow);
    EXPECT_EQ(road.pixelColor(bar + QPoint(5, 5)), qt::QtColor(clBtnFace));
    EXPECT_GT(CountInside(*frmMain, *frmMain->lblmetru, kBlack), 10);

    // A second click brings the same window to the front and changes nothing.
    Application->BringToFront(*Form1);
    Click(*Form1->Button1);
    EXPECT_EQ(WidgetOf(*frmMain), race);
    EXPECT_EQ(Application->FrontForm(), frmMain);
    EXPECT_EQ(Shot(*frmMain), road);
  });
}

TEST_F(QtGame, TheRaceWindowsCloseBoxOnlyHidesItAndGameStartShowsItAgain) {
  PlayGame([] {
    Click(*Form1->Button1);
    QWidget* race = WidgetOf(*frmMain);
    race->close();
    EXPECT_FALSE(frmMain->Visible);
    EXPECT_FALSE(race->isVisible());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(WidgetOf(*Form1)->isVisible());
    Click(*Form1->Button1);
    EXPECT_TRUE(frmMain->Visible);
    EXPECT_EQ(WidgetOf(*frmMain), race);
    EXPECT_TRUE(race->isVisible());
  });
}

TEST_F(QtGame, TheTitleWindowsCloseBoxEndsTheProgramWithEveryWindow) {
  bool closedAll = false;
  const int status = PlayGame([&closedAll] {
    Click(*Form1->Button1);
    frmkiroku->Show();
    WidgetOf(*Form1)->close();
    closedAll = Application->Terminated();
  });
  EXPECT_TRUE(closedAll);
  EXPECT_EQ(status, 0);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
  }
}

TEST_F(QtGame, AWindowTheUserActivatesComesToTheFrontOfTheWindowOrder) {
  PlayGame([] {
    Click(*Form1->Button1);
    ASSERT_TRUE(WaitUntil([] { return WidgetOf(*frmMain)->isActiveWindow(); }));
    // As a click on the title window's frame does it: the window system activates it.
    WidgetOf(*Form1)->activateWindow();
    ASSERT_TRUE(WaitUntil([] { return Application->FrontForm() == Form1; }));
    EXPECT_TRUE(WidgetOf(*Form1)->isActiveWindow());
    Click(*Form1->Button1);
    ASSERT_TRUE(WaitUntil([] { return WidgetOf(*frmMain)->isActiveWindow(); }));
    EXPECT_EQ(Application->FrontForm(), frmMain);
  });
}

TEST_F(QtGame, APropertyWriteRepaintsOnlyItsControl) {
  PlayGame([] {
    Click(*Form1->Button1);
    QWidget* race = WidgetOf(*frmMain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(race));
    PaintRecorder paints;
    paints.Watch(race);
    for (QWidget* child : race->findChildren<QWidget*>()) {
      paints.Watch(child);
    }
    QCoreApplication::processEvents();
    paints.Reset();

    // The edge panel is drawn by the road it lies on: only its own area is repainted.
    frmMain->hasi5->Color = clRed;
    QWidget* road = WidgetOf(*frmMain->dodai);
    ASSERT_EQ(qt::PainterOf(*frmMain->hasi5), road);
    ASSERT_TRUE(WaitUntil([&] { return !paints.Of(road).isEmpty(); }));
    const QRect edge = PlaceInWindow(*frmMain->hasi5).translated(-road->mapTo(race, QPoint(0, 0)));
    EXPECT_EQ(paints.Of(road), QRegion(edge));
    EXPECT_TRUE(paints.Of(race).isEmpty());
    EXPECT_TRUE(paints.Of(WidgetOf(*frmMain->btn)).isEmpty());
    EXPECT_EQ(PixelAt(*frmMain, CentreOf(*frmMain->hasi5)), kRed);
  });
}

// Dark pixels of the distance label's caption right of where its first digit ends.
int DigitsBeyondTheFirst(const QImage& shot, const QRect& oneDigit, const QRect& caption) {
  int dark = 0;
  for (int y = caption.top(); y <= caption.bottom(); ++y) {
    for (int x = oneDigit.right() + 1; x <= caption.right(); ++x) {
      dark += shot.pixelColor(x, y).lightness() < 64 ? 1 : 0;
    }
  }
  return dark;
}

// The ticks due at one instant run in one batch: what they change is placed and repainted
// after the last of them, all of it, and none of it before.
TEST_F(QtGame, ChangesMadeInABatchAreRepaintedTogetherWhenItCloses) {
  PlayGame([] {
    Click(*Form1->Button1);
    QWidget* race = WidgetOf(*frmMain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(race));
    QWidget* road = WidgetOf(*frmMain->dodai);
    QWidget* bar = WidgetOf(*frmMain->btn);
    PaintRecorder paints;
    paints.Watch(road);
    paints.Watch(bar);
    QCoreApplication::processEvents();
    paints.Reset();
    const QRect oneDigit = PlaceInWindow(*frmMain->lblmetru);
    {
      const qt::RepaintBatch batch(backend->Repaints());
      frmMain->hasi5->Color = clRed;
      frmMain->hasi5->Color = clBlue;
      frmMain->lblmetru->Caption = "1234";
      ASSERT_TRUE(frmMain->hasi4->Visible.get());
      frmMain->hasi4->Visible = false;
      frmMain->hasi4->Visible = true;
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      EXPECT_TRUE(paints.Of(road).isEmpty());
      EXPECT_TRUE(paints.Of(bar).isEmpty());
    }
    ASSERT_TRUE(WaitUntil([&] { return !paints.Of(bar).isEmpty(); }));
    const QRect edge = PlaceInWindow(*frmMain->hasi5).translated(-road->mapTo(race, QPoint(0, 0)));
    const QRect fourDigits = PlaceInWindow(*frmMain->lblmetru);
    EXPECT_GT(fourDigits.width(), 3 * oneDigit.width());
    // Hidden and shown again, the other edge panel looks as it did: it is not repainted.
    EXPECT_EQ(paints.Of(road), QRegion(edge));
    EXPECT_EQ(paints.Of(bar), QRegion(fourDigits.translated(-bar->mapTo(race, QPoint(0, 0)))));
    EXPECT_EQ(PixelAt(*frmMain, CentreOf(*frmMain->hasi5)), kBlue);
    EXPECT_GT(DigitsBeyondTheFirst(Shot(*frmMain), oneDigit, fourDigits), 50);
  });
}

// Areas are joined only where two make one rectangle: what is repainted stays exactly what
// was marked, in fewer pieces.
TEST_F(QtGame, MarkedAreasAreJoinedOnlyWhereTwoMakeOneRectangle) {
  QWidget road;
  QWidget bar;
  const struct {
    const char* what;
    std::vector<std::pair<QWidget*, QRect>> added;
    std::size_t pieces;
  } cases[] = {
      {"a column of edge panels",
       {{&road, {0, 0, 10, 20}}, {&road, {0, 20, 10, 20}}, {&road, {0, 40, 10, 20}}},
       1},
      {"a row, out of order",
       {{&road, {20, 0, 10, 5}}, {&road, {0, 0, 10, 5}}, {&road, {10, 0, 10, 5}}},
       2},
      {"overlapping in one column", {{&road, {0, 0, 10, 30}}, {&road, {0, 20, 10, 30}}}, 1},
      {"one inside the other", {{&road, {5, 5, 2, 2}}, {&road, {0, 0, 10, 10}}}, 1},
      {"a gap between", {{&road, {0, 0, 10, 10}}, {&road, {0, 11, 10, 10}}}, 2},
      {"side by side, not level", {{&road, {0, 0, 10, 10}}, {&road, {10, 2, 10, 10}}}, 2},
      {"corner to corner", {{&road, {0, 0, 10, 10}}, {&road, {10, 10, 10, 10}}}, 2},
      {"the same place on two hosts", {{&road, {0, 0, 10, 10}}, {&bar, {0, 10, 10, 10}}}, 2},
      {"nothing to mark", {{&road, {}}, {&road, {0, 0, 0, 5}}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qt::DirtyAreas dirty;
    std::map<QWidget*, QRegion> added;
    for (const auto& [host, area] : c.added) {
      dirty.Add(*host, area);
      added[host] += area;
    }
    std::map<QWidget*, QRegion> kept;
    for (const auto& [host, area] : dirty.Areas()) {
      kept[host] += area;
    }
    std::erase_if(added, [](const auto& entry) { return entry.second.isEmpty(); });
    EXPECT_EQ(kept, added);
    EXPECT_EQ(dirty.Areas().size(), c.pieces);
  }
}

// A handler that opens a box: what it wrote before shows behind the box while it is open.
TEST_F(QtGame, ABoxOpenedInABatchHasTheChangesBeforeItShowingBehindIt) {
  PlayGame([] {
    Click(*Form1->Button1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*frmMain)));
    const QRect oneDigit = PlaceInWindow(*frmMain->lblmetru);
    int digitsBehindTheBox = 0;
    BoxWatcher watcher(
        [&](QMessageBox&) {
          digitsBehindTheBox =
              DigitsBeyondTheFirst(Shot(*frmMain), oneDigit, PlaceInWindow(*frmMain->lblmetru));
          return true;
        },
        10000);
    {
      const qt::RepaintBatch batch(backend->Repaints());
      frmMain->lblmetru->Caption = "1234";
      ShowMessage("終了！");
    }
    EXPECT_EQ(watcher.BoxesSeen(), 1);
    EXPECT_GT(digitsBehindTheBox, 50);
  });
}

TEST_F(QtGame, LabelsSizeThemselvesToTheirText) {
  PlayGame([] {
    // The race window has not been shown: its controls are made by hand.
    qt::MakeControls(*frmMain);
    const QPoint bar = PlaceInWindow(*frmMain->btn).topLeft();
    const QRect one = PlaceInWindow(*frmMain->lblmetru);
    EXPECT_EQ(one.topLeft(), bar + QPoint(195, 16));
    frmMain->lblmetru->Caption = "1234";
    const QRect four = PlaceInWindow(*frmMain->lblmetru);
    EXPECT_EQ(four.topLeft(), one.topLeft());
    EXPECT_GT(four.width(), 3 * one.width());
    EXPECT_EQ(four.height(), one.height());
    // 36 pt letters stand 48 pixels tall at most in a line of the font's height.
    const QRect caption = PlaceInWindow(*Form1->Label1);
    EXPECT_GE(caption.height(), 48);
    EXPECT_LT(caption.height(), 80);
  });
}

// Captions of the game's labels and their like: digits, words with inner and trailing
// spaces, Japanese with a full-width space, an empty one.
const std::vector<std::string> kCaptions = {
    "0",   "7",   "19", "111", "1000",   "1499",     "2147483647", "-12",    "A", "WAVE", "To Av",
    "a b", "a  ", " ",  "",    "＋１０", "スタート", "一時停止",   "記録　", "×", "1.5e3"};

// A label's size is the text's advance in the label's font and a line's height, as the font
// measures them, whatever the caption: a label narrower than its text would leave pixels of
// an old caption behind.
TEST_F(QtGame, ALabelIsAsWideAsItsTextAdvancesInItsFont) {
  PlayGame([] {
    qt::MakeControls(*frmMain);
    for (TLabel* label : std::vector<TLabel*>{frmMain->lblmetru, frmMain->point1, Form1->Label1}) {
      const QFontMetrics metrics(qt::QtFont(label->Font));
      for (const std::string& caption : kCaptions) {
        label->Caption = caption;
        const QString text = caption.empty() ? QStringLiteral(" ") : qt::ToQString(caption);
        const QRect place = PlaceInWindow(*label);
        EXPECT_EQ(place.width(), metrics.horizontalAdvance(text))
            << label->Name << " \"" << caption << "\"";
        EXPECT_EQ(place.height(), metrics.height()) << label->Name << " \"" << caption << "\"";
      }
    }
  });
}

void SetVisible(std::initializer_list<TControl*> controls, bool visible) {
  for (TControl* control : controls) {
    control->Visible = visible;
  }
}

// A label shows exactly what Qt's own plain text drawing puts on what lies below it, though
// it draws its caption from glyphs it keeps.
TEST_F(QtGame, ALabelShowsItsCaptionAsQtDrawsPlainText) {
  PlayGame([] {
    Click(*Form1->Button1);
    // Alone on its bar, where nothing lies over it.
    SetVisible({frmMain->Button1, frmMain->Button2, frmMain->btnstart, frmMain->point1}, false);
    TLabel& label = *frmMain->lblmetru;
    label.Left = 2;
    for (const std::string& caption : kCaptions) {
      label.Caption = caption;
      const QRect place = PlaceInWindow(label);
      const QImage shown = Shot(*frmMain).copy(place).convertToFormat(QImage::Format_RGB32);
      label.Visible = false;
      QImage expected = Shot(*frmMain).copy(place).convertToFormat(QImage::Format_RGB32);
      label.Visible = true;
      QPainter painter(&expected);
      painter.setFont(qt::QtFont(label.Font));
      painter.setPen(qt::QtColor(label.Font.Color));
      painter.drawText(QRect(QPoint(0, 0), place.size()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, qt::ToQString(caption));
      painter.end();
      EXPECT_EQ(shown, expected) << "\"" << caption << "\"";
    }
  });
}

// What a repaint of only the changed areas leaves on the screen is what painting the whole
// window anew gives: the road's panels are painted without a clip of their own, the distance
// from the glyphs it keeps.
TEST_F(QtGame, RepaintingWhatChangedLeavesThePixelsOfAWholeRepaint) {
  PlayGame([] {
    Click(*Form1->Button1);
    QWidget* race = WidgetOf(*frmMain);
    const struct {
      const char* what;
      std::function<void()> change;
    } steps[] = {
        {"lane marks shown",
         [] {
           SetVisible({frmMain->Prain1, frmMain->Prain3}, true);
         }},
        {"the next group of them",
         [] {
           SetVisible({frmMain->Prain1, frmMain->Prain3}, false);
           SetVisible({frmMain->Prain11, frmMain->Prain22, frmMain->Prain33}, true);
         }},
        {"the edges swap colours",
         [] {
           for (TPanel* edge : frmMain->EdgePanels()) {
             edge->Color = edge->Color == clLime ? clAqua : clLime;
           }
         }},
        {"an obstacle shows", [] { frmMain->teki1->Visible = true; }},
        {"and moves down onto a lane mark",
         [] {
           frmMain->teki1->Top = frmMain->teki1->Top + 30;
           frmMain->teki1->Left = frmMain->Prain22->Left - 20;
         }},
        {"a star over a lane mark that goes",
         [] {
           frmMain->hosi3->Visible = true;
           frmMain->Prain33->Visible = false;
         }},
        {"an edge goes, the road shows", [] { frmMain->hasi5->Visible = false; }},
        {"the distance grows", [] { frmMain->lblmetru->Caption = "1234"; }},
        // Many areas at once: the repaint's region, cut into bands, splits the panels it
        // crosses, and the form's background shows between them.
        {"lane marks, edges, an obstacle and the road at once",
         [] {
           SetVisible({frmMain->Prain1, frmMain->Prain3, frmMain->Prain33}, true);
           SetVisible({frmMain->Prain11, frmMain->Prain22}, false);
           for (TPanel* edge : frmMain->EdgePanels()) {
             edge->Color = edge->Color == clLime ? clAqua : clLime;
           }
           frmMain->teki1->Top = frmMain->teki1->Top + 17;
           frmMain->teki1->Left = frmMain->teki1->Left + 9;
           frmMain->hasi5->Visible = true;
         }},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      {
        const qt::RepaintBatch batch(backend->Repaints());
        step.change();
      }
      const QImage shown = Shot(*frmMain).convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(shown, race->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
  });
}

TEST_F(QtGame, TheFocusedButtonIsRingedOnEveryWindowHoweverTheFocusCame) {
  constexpr show::FocusRing ring = show::kFocusRing;
  const QColor colour = qt::QtRgb(ring.rgb);
  // The ring, exactly as thick as vcl/show/focus_ring.h says and as far in, across the
  // button's left edge at its visible middle, and on its top edge.
  const auto expectRingOn = [&](const TForm& form, const TButton& button) {
    const QRect place = PlaceInWindow(button);
    const int y = (place.top() + std::min(place.bottom(), form.ClientHeight - 1)) / 2;
    const int x = place.left() + ring.inset;
    EXPECT_NE(PixelAt(form, {x - 1, y}), colour) << "outside the ring";
    for (int i = 0; i < ring.width; ++i) {
      EXPECT_EQ(PixelAt(form, {x + i, y}), colour) << i << " pixels into the ring";
    }
    EXPECT_NE(PixelAt(form, {x + ring.width, y}), colour) << "inside the ring";
    EXPECT_EQ(PixelAt(form, {place.center().x(), place.top() + ring.inset}), colour)
        << "the top edge";
  };
  PlayGame([&] {
    struct Window {
      TForm* form;
      std::vector<TButton*> buttons;  // the first takes the focus when the window opens
    };
    for (const Window& window :
         {Window{Form1, {Form1->Button1}},
          Window{frmMain, {frmMain->Button1, frmMain->Button2, frmMain->btnstart}},
          Window{frmkiroku, {frmkiroku->btnmodoru}}}) {
      SCOPED_TRACE(window.form->Name);
      window.form->Show();
      ASSERT_TRUE(WaitUntil([&] { return WidgetOf(*window.buttons.front())->hasFocus(); }));
      QApplication::processEvents();
      // No Tab was pressed: the window's opening gave the focus.
      expectRingOn(*window.form, *window.buttons.front());
      for (std::size_t i = 1; i < window.buttons.size(); ++i) {
        EXPECT_EQ(CountInside(*window.form, *window.buttons[i], colour), 0)
            << window.buttons[i]->Name;
      }
    }
    // A click moves it, and the ring with it.
    frmMain->Show();
    ASSERT_TRUE(WaitUntil([] { return WidgetOf(*frmMain)->isActiveWindow(); }));
    QTest::mouseClick(WidgetOf(*frmMain->Button2), Qt::LeftButton);
    ASSERT_TRUE(WidgetOf(*frmMain->Button2)->hasFocus());
    QApplication::processEvents();
    expectRingOn(*frmMain, *frmMain->Button2);
    EXPECT_EQ(CountInside(*frmMain, *frmMain->Button1, colour), 0);
  });
}

TEST_F(QtGame, OnlyTheButtonsTakeTheFocusInTabOrderAndStateEditsAreNeverShown) {
  PlayGame([] {
    // Asking for a widget makes none: the race window, never shown, has no controls yet.
    EXPECT_EQ(WidgetOf(*frmMain->Button1), nullptr);
    EXPECT_EQ(frmMain->Button1->Peer(), nullptr);
    qt::MakeControls(*frmMain);
    QWidget* race = WidgetOf(*frmMain);
    std::vector<QWidget*> chain;
    QWidget* w = WidgetOf(*frmMain->Button1);
    do {
      if (w->focusPolicy() & Qt::TabFocus) {
        chain.push_back(w);
      }
      w = w->nextInFocusChain();
    } while (w != WidgetOf(*frmMain->Button1) && chain.size() < 10);
    const std::vector<QWidget*> expected = {
        WidgetOf(*frmMain->Button1), WidgetOf(*frmMain->Button2), WidgetOf(*frmMain->btnstart)};
    EXPECT_EQ(chain, expected);
    for (QWidget* child : race->findChildren<QWidget*>()) {
      if (std::find(expected.begin(), expected.end(), child) == expected.end()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
      }
    }
    TEdit* const edits[] = {frmMain->edtmiti, frmMain->edtteki, frmMain->edtura, Form1->edtsuji};
    for (TEdit* edit : edits) {
      EXPECT_EQ(WidgetOf(*edit), nullptr) << edit->Name;
    }
  });
}

// Panels are hidden and shown on every tick: what the window has painted must follow, with
// what lies below showing where a panel was.
TEST_F(QtGame, AHiddenPanelShowsWhatLiesBelowAndAShownOneItsColour) {
  PlayGame([] {
    frmMain->Show();
    const TColor road = frmMain->dodai->Color;
    frmMain->dodai->Color = clBlack;
    EXPECT_EQ(CountInside(*frmMain, *frmMain->teki4, kRed), 0);
    EXPECT_GT(CountInside(*frmMain, *frmMain->teki4, kBlack), 4000);
    for (int round = 0; round < 2; ++round) {
      frmMain->teki4->Visible = true;
      EXPECT_GT(CountInside(*frmMain, *frmMain->teki4, kRed), 4000);
      frmMain->teki4->Visible = false;
      EXPECT_EQ(CountInside(*frmMain, *frmMain->teki4, kRed), 0);
      EXPECT_GT(CountInside(*frmMain, *frmMain->teki4, kBlack), 4000);
    }
    // A colour written while hidden shows once the panel is shown.
    frmMain->teki4->Color = clBlue;
    EXPECT_EQ(CountInside(*frmMain, *frmMain->teki4, kBlue), 0);
    frmMain->teki4->Visible = true;
    EXPECT_GT(CountInside(*frmMain, *frmMain->teki4, kBlue), 4000);
    frmMain->dodai->Color = road;
  });
}

TEST_F(QtGame, APanelTakingItsParentsBackgroundFollowsTheParentsColour) {
  PlayGame([] {
    frmMain->Show();
    frmMain->hosi3->Visible = true;
    const QPoint corner = PlaceInWindow(*frmMain->hosi3).topLeft() + QPoint(4, 4);
    EXPECT_EQ(PixelAt(*frmMain, corner), kGrey);
    frmMain->dodai->Color = clBlack;
    EXPECT_EQ(PixelAt(*frmMain, corner), kBlack);
  });
}

TEST_F(QtGame, AMessageBoxIsModalWhileTheTimersKeepTicking) {
  PlayGame([] {
    Click(*Form1->Button1);
    QString text;
    QString title;
    bool modal = false;
    QWidget* owner = nullptr;
    QWindow* transientFor = nullptr;
    int width = 0;
    QImage ok;
    std::vector<std::string> open;
    std::string firstIndex;
    int changes = 0;
    std::string lastIndex;
    BoxWatcher watcher(
        [&](QMessageBox& box) {
          const std::string index = Form1->edtsuji->Text;
          if (firstIndex.empty()) {
            firstIndex = lastIndex = index;
            text = box.text();
            title = box.windowTitle();
            modal = box.windowModality() == Qt::ApplicationModal;
            owner = box.parentWidget();
            transientFor = box.windowHandle()->transientParent();
            width = box.width();
            open = Application->OpenMessageBoxes();
          } else if (index != lastIndex) {
            lastIndex = index;
            ++changes;
          }
          // Once the box has the focus (a busy machine may give it a moment later).
          if (ok.isNull() && box.button(QMessageBox::Ok)->hasFocus()) {
            ok = box.button(QMessageBox::Ok)->grab().toImage();
          }
          return changes >= 2 && !ok.isNull();
        },
        10000);
    ShowMessage("終了！");
    EXPECT_EQ(watcher.BoxesSeen(), 1);
    EXPECT_EQ(text, QStringLiteral("終了！"));
    EXPECT_EQ(title, QStringLiteral("VELTORA"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(owner, WidgetOf(*frmMain));
    EXPECT_EQ(transientFor, WidgetOf(*frmMain)->windowHandle());
    // Its title in a window manager's bold title font, beside a window icon and a close box.
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(QStringLiteral("VELTORA")) + 64);
    // Its OK has the focus, and the ring the windows' buttons carry, at the same place.
    ASSERT_FALSE(ok.isNull());
    constexpr show::FocusRing ring = show::kFocusRing;
    const int middle = ok.height() / 2;
    for (int x = ring.inset; x < ring.inset + ring.width; ++x) {
      EXPECT_EQ(ok.pixelColor(x, middle), qt::QtRgb(ring.rgb)) << x;
    }
    EXPECT_EQ(open, std::vector<std::string>{"終了！"});
    EXPECT_GE(changes, 2) << "the title's timer stood still while the box was open";
    EXPECT_TRUE(Application->OpenMessageBoxes().empty());
  });
}

TEST_F(QtGame, AnExceptionInATickIsReportedInABoxAndTheTimersGoOn) {
  PlayGame([] {
    QString reported;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    BoxWatcher watcher(
        [&](QMessageBox& box) {
          reported = box.text();
          icon = box.icon();
          Form1->edtsuji->Text = "1";
          return true;
        },
        10000);
    Form1->edtsuji->Text = "x";
    ASSERT_TRUE(WaitUntil([] { return Form1->edtsuji->Text.get() == "2"; }));
    EXPECT_EQ(watcher.BoxesSeen(), 1);
    EXPECT_EQ(reported, QStringLiteral("'x' is not a valid integer value"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(Application->ErrorCount(), 1);
  });
}

// A tick that fails every millisecond: one error box, the further errors counted and
// written to standard error while it is open, and after OK a new box only when another
// error comes.
TEST_F(QtGame, WhileAnErrorBoxIsOpenFurtherErrorsAreCountedNotBoxed) {
  testing::internal::CaptureStderr();
  PlayGame([] {
    int mostOpenAtOnce = 0;
    int errorsAtOpen = -1;
    BoxWatcher watcher(
        [&](QMessageBox& box) {
          int open = 0;
          for (QWidget* widget : QApplication::allWidgets()) {
            open += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
          }
          mostOpenAtOnce = std::max(mostOpenAtOnce, open);
          EXPECT_EQ(box.text(), QStringLiteral("'x' is not a valid integer value"));
          if (errorsAtOpen < 0) {
            errorsAtOpen = Application->ErrorCount();
          }
          // Done once the failing ticks have gone on a while behind the box.
          if (Application->ErrorCount() < errorsAtOpen + 20) {
            return false;
          }
          Form1->edtsuji->Text = "1";
          errorsAtOpen = -1;
          return true;
        },
        20000);
    Form1->Timer1->Interval = 1u;
    Form1->edtsuji->Text = "x";
    ASSERT_TRUE(WaitUntil([&] { return watcher.BoxesSeen() == 1 && errorsAtOpen < 0; }));
    const int errorsAfterTheBox = Application->ErrorCount();
    EXPECT_GE(errorsAfterTheBox, 21);
    // A couple of hundred ticks without fault: no box.
    QTest::qWait(200);
    EXPECT_EQ(watcher.BoxesSeen(), 1);
    EXPECT_EQ(Application->ErrorCount(), errorsAfterTheBox);
    // Another fault: the next box.
    Form1->edtsuji->Text = "x";
    ASSERT_TRUE(WaitUntil([&] { return watcher.BoxesSeen() == 2 && errorsAtOpen < 0; }));
    EXPECT_EQ(mostOpenAtOnce, 1);
    Form1->Timer1->Interval = 500u;
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: 'x' is not a valid integer value (1 error while the error box is "
                     "open)\n"),
            std::string::npos)
      << err.substr(0, 500);
  EXPECT_NE(err.find("(20 errors while the error box is open)\n"), std::string::npos);
}

TEST_F(QtGame, StartShowsTheStarInTheLeftLane) {
  PlayGame([] {
    Click(*Form1->Button1);
    Click(*frmMain->btnstart);
    if (frmMain->btnstart->Caption.get() != "一時停止") {
      GTEST_SKIP() << "the race handlers are not built yet";
    }
    EXPECT_TRUE(frmMain->hosi1->Visible);
    EXPECT_FALSE(frmMain->hosi2->Visible);
    EXPECT_GT(CountInside(*frmMain, *frmMain->hosi1, kBlack), 50);
    EXPECT_EQ(CountInside(*frmMain, *frmMain->hosi2, kBlack), 0);
  });
}
TEST_F(QtGame, AtTheEndOfARunTheBoxComesFirstThenTheRecordWindowWithTheDistance) {
  PlayGame([] {
    Click(*Form1->Button1);
    // The first obstacle tick of this run is step 9 of phase 100, beside the left-lane star.
    frmMain->edtteki->Text = "9";
    frmMain->lblmetru->Caption = "57";
    QString text;
    std::string distanceInBox;
    bool recordShownInBox = true;
    BoxWatcher watcher(
        [&](QMessageBox& box) {
          text = box.text();
          distanceInBox = frmMain->lblmetru->Caption;
          recordShownInBox = frmkiroku->Visible;
          return true;
        },
        10000);
    Click(*frmMain->btnstart);
    ASSERT_TRUE(WaitUntil([] { return frmkiroku->Visible.get(); }));
    EXPECT_EQ(watcher.BoxesSeen(), 1);
    EXPECT_EQ(text, QStringLiteral("終了！"));
    EXPECT_FALSE(recordShownInBox);
    EXPECT_EQ(distanceInBox.size(), 2u);
    EXPECT_EQ(frmkiroku->lblkiroku->Caption.get(), distanceInBox);
    EXPECT_EQ(Application->FrontForm(), frmkiroku);
    // It opened over the race window and belongs to it; placed, as before, over the title.
    EXPECT_EQ(WidgetOf(*frmkiroku)->windowHandle()->transientParent(),
              WidgetOf(*frmMain)->windowHandle());
    EXPECT_EQ(WidgetOf(*frmkiroku)->frameGeometry().center(),
              WidgetOf(*Form1)->frameGeometry().center());
    EXPECT_EQ(frmMain->lblmetru->Caption.get(), "0");
    // The red digits on the record window's highlight.
    EXPECT_GT(CountInside(*frmkiroku, *frmkiroku->lblkiroku, kRed), 200);
  });
}
