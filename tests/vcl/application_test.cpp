// The application object's rules: one at a time, form globals that never outlive it, and the
// component layer used from the GUI thread only.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vcl/headless/headless_backend.h"
#include "vcl/vcl.h"

namespace {

class TBlank : public vcl::TForm {
 public:
  explicit TBlank(vcl::TComponent* Owner) : TForm(Owner) {
    LoadLayout({"blank.dfm", "object blank: TBlank\nend\n"});
  }
  std::string_view ClassName() const override { return "TBlank"; }
};

// Globals, as a program's forms have them.
TBlank* blankOne = nullptr;
TBlank* blankTwo = nullptr;

TEST(TApplication, ASecondOneWhileTheFirstLivesIsAProgrammingError) {
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication first(backend);
  try {
    vcl::TApplication second(backend);
    FAIL() << "a second TApplication was made";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("a second TApplication"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(vcl::Application, &first);
}

TEST(TApplication, ANewOneMayFollowOnceTheFirstHasGone) {
  vcl::headless::HeadlessBackend backend;
  { vcl::TApplication first(backend); }
  EXPECT_EQ(vcl::Application, nullptr);
  vcl::TApplication next(backend);
  EXPECT_EQ(vcl::Application, &next);
}

TEST(TApplication, ClearsTheFormGlobalsItSetWhenItEnds) {
  vcl::headless::HeadlessBackend backend;
  {
    vcl::TApplication app(backend);
    app.CreateForm(blankOne);
    app.CreateForm(blankTwo);
    ASSERT_NE(blankOne, nullptr);
    EXPECT_EQ(app.MainForm(), blankOne);
    EXPECT_EQ(app.Forms().back().get(), blankTwo);
  }
  EXPECT_EQ(blankOne, nullptr);
  EXPECT_EQ(blankTwo, nullptr);
}

TEST(TApplication, LeavesAGlobalThatNamesSomethingElseByThen) {
  vcl::headless::HeadlessBackend backend;
  TBlank elsewhere(nullptr);
  {
    vcl::TApplication app(backend);
    app.CreateForm(blankOne);
    blankOne = &elsewhere;
  }
  EXPECT_EQ(blankOne, &elsewhere);
  blankOne = nullptr;
}

// A list the desktop opens beside the program's windows changes nothing of theirs: not the
// main form, the window order, Forms(), nor what closing it does.
TEST(TApplication, AnOuterFormStaysOutOfTheWindowOrder) {
  vcl::headless::HeadlessBackend backend;
  TBlank* outer = nullptr;
  {
    vcl::TApplication app(backend);
    app.CreateOuterForm(outer);
    app.CreateForm(blankOne);
    app.CreateForm(blankTwo);
    EXPECT_EQ(app.MainForm(), blankOne);
    EXPECT_EQ(app.Forms().size(), 2u);
    blankOne->Show();
    outer->Show();
    EXPECT_TRUE(outer->Visible);
    EXPECT_EQ(app.FrontForm(), blankOne);
    blankTwo->Show();
    app.BringToFront(*outer);
    EXPECT_EQ(app.FrontForm(), blankTwo);
    outer->Close();
    EXPECT_FALSE(outer->Visible);
    EXPECT_FALSE(app.Terminated());
    EXPECT_EQ(app.FrontForm(), blankTwo);
  }
  EXPECT_EQ(outer, nullptr);
}

TEST(TListBox, AClickSelectsALineThatIsThereAndTellsOfIt) {
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app(backend);
  vcl::TListBox list(nullptr);
  std::vector<int> told;
  list.OnClick = [&](vcl::TObject*) { told.push_back(list.ItemIndex); };
  list.OnDblClick = [&](vcl::TObject*) { told.push_back(100 + list.ItemIndex); };
  list.Select(0);  // no lines yet
  list.Items = vcl::TStrings{"a", "b", "c"};
  list.Select(3);
  list.Select(-1);
  list.Select(2);
  list.Activate(1);
  list.Activate(7);
  EXPECT_EQ(told, (std::vector<int>{2, 101}));
  EXPECT_EQ(list.ItemIndex, 1);
  // What escapes the handler is the application's to report; the selection stands.
  list.OnClick = [](vcl::TObject*) { throw std::runtime_error("list"); };
  backend.onException = [](const std::string&) {};
  list.Select(0);
  EXPECT_EQ(list.ItemIndex, 0);
  EXPECT_EQ(app.ErrorCount(), 1);
}

#ifndef NDEBUG
TEST(GuiThreadDeathTest, APropertyWrittenFromAnotherThreadEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        vcl::headless::HeadlessBackend backend;
        vcl::TApplication app(backend);
        vcl::TPanel panel(nullptr);
        std::thread other([&panel] { panel.Caption = "from elsewhere"; });
        other.join();
      },
      "a property was written off the GUI thread");
}

TEST(GuiThreadDeathTest, AHandlerRunFromAnotherThreadEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        vcl::headless::HeadlessBackend backend;
        vcl::TApplication app(backend);
        std::thread other([&app] { app.Dispatch([] {}); });
        other.join();
      },
      "a handler ran off the GUI thread");
}
#endif

// Counts what the application's timer queue tells its backend.
class TimerWatchingBackend : public vcl::headless::HeadlessBackend {
 public:
  void TimersChanged() override { ++changes; }
  int changes = 0;
};

// The application's queue runs each tick's handler in the exception guard (a failing tick is
// reported and the next one still comes) and tells the backend of every change of the
// earliest due time: arming, each tick fired, disarming.
TEST(TApplication, RunsTicksInItsGuardAndTellsTheBackendOfTheQueue) {
  TimerWatchingBackend backend;
  std::vector<std::string> reports;
  backend.onException = [&reports](const std::string& message) { reports.push_back(message); };
  vcl::TApplication app(backend);
  vcl::TTimer timer(nullptr);
  timer.Interval = 100;
  std::vector<vcl::Millis> ticks;
  timer.OnTimer = [&](vcl::TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ticks.push_back(backend.Now());
    if (ticks.size() == 1) {
      throw std::runtime_error("first tick fails");
    }
  };
  timer.AttachQueue(&app.Timers());
  EXPECT_EQ(backend.changes, 1);
  backend.Wait(250);
  EXPECT_EQ(ticks, (std::vector<vcl::Millis>{100, 200}));
  EXPECT_EQ(reports, std::vector<std::string>{"first tick fails"});
  EXPECT_EQ(app.ErrorCount(), 1);
  EXPECT_EQ(backend.changes, 3);
  timer.Enabled = false;
  EXPECT_EQ(backend.changes, 4);
  backend.Wait(1000);
  EXPECT_EQ(ticks.size(), 2u);
}

TEST(GuiThread, TheGuiThreadItselfMayDoEverything) {
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app(backend);
  vcl::TPanel panel(nullptr);
  panel.Caption = "here";
  int ran = 0;
  app.Dispatch([&ran] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(panel.Caption, "here");
}

}  // namespace
