// The application object's rules: one at a time, form globals that never outlive it, and the
// component layer used from the GUI thread only.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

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
