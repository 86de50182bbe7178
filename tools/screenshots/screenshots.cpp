// Starts the game offscreen through its usual start-up, plays it through the screens a
// player sees (with its own handlers, in real time), and saves each window as a PNG into
// OUTDIR.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/startup.h"
#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/vcl.h"

using namespace vcl;

namespace {

bool failed = false;

void Fail(const std::string& what) {
  std::fprintf(stderr, "veltora-screenshots: %s\n", what.c_str());
  failed = true;
}

// Lets the event loop run (timers, painting) until `done` or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  QCoreApplication::processEvents();
  return true;
}

void Save(const TForm& form, const QString& dir, const char* name) {
  QWidget* window = qt::WidgetOf(form);
  if (window == nullptr) {
    Fail(std::string("no window for ") + form.Name);
    return;
  }
  QCoreApplication::processEvents();
  const QString path = QDir(dir).filePath(QString::fromUtf8(name));
  if (!window->grab().save(path, "PNG")) {
    Fail("cannot write " + path.toStdString());
    return;
  }
  std::printf("%s\n", path.toStdString().c_str());
}

void Press(const TButton& button) {
  if (auto* widget = qobject_cast<QAbstractButton*>(qt::WidgetOf(button))) {
    widget->click();
  }
}

// The player reads "終了！" for a moment and presses OK.
void DismissBoxesAsTheyOpen(QTimer& poll) {
  poll.setInterval(300);
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(QMessageBox::Ok)->click();
    }
  });
  poll.start();
}

bool AnyVisible(std::initializer_list<const TPanel*> panels) {
  for (const TPanel* panel : panels) {
    if (panel->Visible) {
      return true;
    }
  }
  return false;
}

// In the middle of a run, driven by the game's own handlers: the distance is put in the
// 400s as a run of many catches would have it, so the edges show their second stage; the
// star keeps to the right lane, where only the obstacle cycle's last phase can hit it.
bool ReachMidRun() {
  TfrmMain& f = *frmMain;
  Press(*f.btnstart);
  Press(*f.Button2);
  f.lblmetru->Caption = "420";
  return RunUntil(
      [&f] {
        // An item wholly on the road, not one just coming in at the top.
        const bool item = AnyVisible({f.maru2, f.maru3, f.maru4, f.maru5, f.maru6, f.maru222,
                                      f.maru333, f.maru444, f.maru555, f.maru666});
        const bool obstacle = AnyVisible(
            {f.batu1,  f.batu2,  f.batu3,  f.batu4,  f.batu5,  f.batu6,  f.batu7,  f.batu8, f.batu9,
             f.batu10, f.batu11, f.batu12, f.batu13, f.teki1,  f.teki2,  f.teki3,  f.teki4, f.teki5,
             f.teki6,  f.teki7,  f.teki8,  f.teki9,  f.teki10, f.teki11, f.teki12, f.teki13});
        const bool stageTwo = f.hasi1->Color == clOlive || f.hasi1->Color == clTeal;
        return item && obstacle && stageTwo && f.hosi2->Visible && !frmkiroku->Visible;
      },
      20000);
}

// Steers into the next "×" of the left lane and waits for the record screen.
bool CrashInTheLeftLane() {
  Press(*frmMain->Button1);
  return RunUntil([] { return frmkiroku->Visible.get(); }, 30000);
}

void TakeScreenshots(const QString& dir) {
  QTimer boxes;
  DismissBoxesAsTheyOpen(boxes);

  Save(*Form1, dir, "title-start.png");
  if (!RunUntil([] { return Form1->edtsuji->Text.get() == "2"; }, 10000)) {
    Fail("the title's first tick never came");
  }
  Save(*Form1, dir, "title-blue.png");

  Press(*Form1->Button1);
  if (!frmMain->Visible) {
    Fail("\"ゲームスタート\" did not open the race window");
    return;
  }
  Save(*frmMain, dir, "race.png");

  if (!ReachMidRun()) {
    Fail("the run never showed an item, an obstacle and the second edge stage together");
    return;
  }
  Save(*frmMain, dir, "race-midrun.png");

  if (!CrashInTheLeftLane()) {
    Fail("the run did not end");
    return;
  }
  Save(*frmkiroku, dir, "record.png");

  // "戻る", a new run put at four digits, and its end.
  Press(*frmkiroku->btnmodoru);
  Press(*frmMain->btnstart);
  frmMain->lblmetru->Caption = "1234";
  if (!CrashInTheLeftLane()) {
    Fail("the four-digit run did not end");
    return;
  }
  Save(*frmkiroku, dir, "record-four-digits.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltora-screenshots OUTDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int qtArgc = 1;
  qt::QtBackend backend(qtArgc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("VELTORA"));
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "veltora-screenshots: cannot make %s\n", argv[1]);
    return 1;
  }
  TApplication application(backend);
  // Runs inside the game's own message loop, once the start-up has shown the title.
  QTimer::singleShot(0, [&dir] {
    TakeScreenshots(dir);
    Application->MainForm()->Close();
  });
  const int status = veltora::RunGame();
  return status != 0 || failed ? 1 : 0;
}
