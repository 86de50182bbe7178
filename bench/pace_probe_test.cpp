// The pace probe as bench/pace.py reads it: the game's title on Qt's offscreen platform, its
// squares' timer left to tick for a while, a message box opened and dismissed, then the log.
#include "bench/pace_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/vcl.h"

namespace {

std::vector<std::vector<std::string>> LinesStarting(const std::string& log,
                                                    const std::string& word) {
  std::vector<std::vector<std::string>> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string field; fields >> field;) {
      words.push_back(field);
    }
    if (!words.empty() && words[0] == word) {
      found.push_back(words);
    }
  }
  return found;
}

TEST(PaceProbe, LogsTheTitlesTicksWithTheirRepaintsItsWindowFrameButtonsAndABoxsFrame) {
  char path[] = "/tmp/veltora-pace-probe-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("VELTORA_PACE_LOG", path, 1);
  {
    static int argc = 1;
    static char name[] = "veltora-pace-probe-test";
    static char* argv[] = {name, nullptr};
    vcl::qt::QtBackend backend(argc, argv);
    pace::ProbedBackend probed(backend);
    vcl::TApplication application(probed);
    application.Initialize();
    application.MainFormOnTaskBar = true;
    application.CreateForm(Form1);
    application.CreateForm(frmMain);
    application.CreateForm(frmkiroku);
    // The game's time starts once its windows exist, as the message loop would start it.
    probed.StartClock();
    Form1->Show();
    // The live clock starts with the message loop, which this test runs by hand.
    backend.StartClock();
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 1300) {  // the squares' timer ticks every 500 ms
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Dismissed once its window is up: its first frame has been painted by then.
    QTimer dismiss;
    dismiss.setInterval(10);
    QObject::connect(&dismiss, &QTimer::timeout, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != nullptr && box->windowHandle() != nullptr && box->windowHandle()->isExposed()) {
        box->button(QMessageBox::Ok)->click();
      }
    });
    dismiss.start();
    vcl::ShowMessage("box");
  }
  unsetenv("VELTORA_PACE_LOG");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  const std::string log = text.str();

  bool startButton = false;
  for (const auto& button : LinesStarting(log, "button")) {
    ASSERT_EQ(button.size(), 6u) << log;
    startButton |=
        button[1] == "Form1.Button1" && std::stoi(button[4]) > 0 && std::stoi(button[5]) > 0;
  }
  EXPECT_TRUE(startButton) << log;
  const auto windows = LinesStarting(log, "window");
  ASSERT_FALSE(windows.empty()) << log;
  EXPECT_EQ(windows[0][1], "Form1");
  const auto frames = LinesStarting(log, "frame");
  ASSERT_FALSE(frames.empty()) << log;
  EXPECT_EQ(frames[0][1], "Form1");

  // Each tick: due <= delivered <= handler done < repainted, the repaint within the pace.
  int titleTicks = 0;
  for (const auto& tick : LinesStarting(log, "tick")) {
    ASSERT_EQ(tick.size(), 7u) << log;
    if (tick[1] != "Form1.Timer1") {
      continue;
    }
    ++titleTicks;
    EXPECT_EQ(tick[2], "500");
    const long long due = std::stoll(tick[3]), start = std::stoll(tick[4]),
                    end = std::stoll(tick[5]), repainted = std::stoll(tick[6]);
    EXPECT_LE(due, start);
    EXPECT_LE(start, end);
    EXPECT_LT(end, repainted) << "a tick that recolours the squares waits for their repaint";
    EXPECT_LT(repainted - start, 500'000'000LL);
  }
  EXPECT_GE(titleTicks, 2) << log;
  // The squares' repaint paints pixels.
  bool painted = false;
  for (const auto& paint : LinesStarting(log, "paint")) {
    ASSERT_EQ(paint.size(), 3u) << log;
    painted |= paint[1] == "Form1" && std::stoll(paint[2]) > 0;
  }
  EXPECT_TRUE(painted) << log;

  // The box: its first frame once, between its opening and its dismissal.
  const auto boxes = LinesStarting(log, "box");
  ASSERT_EQ(boxes.size(), 3u) << log;
  EXPECT_EQ(boxes[0][1], "open");
  EXPECT_EQ(boxes[1][1], "shown");
  EXPECT_EQ(boxes[2][1], "closed");
  EXPECT_LE(std::stoll(boxes[0][2]), std::stoll(boxes[1][2]));
  EXPECT_LE(std::stoll(boxes[1][2]), std::stoll(boxes[2][2]));
}

}  // namespace
