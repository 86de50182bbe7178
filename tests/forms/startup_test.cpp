// The start-up guard: a failure while the windows are made is shown and ends the program
// with status 1; a start without failure gives 0.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/headless/headless_backend.h"
#include "vcl/vcl.h"

namespace {

// A window whose layout names a property panels do not have.
class TBroken : public vcl::TForm {
 public:
  explicit TBroken(vcl::TComponent* Owner) : TForm(Owner) {
    LoadLayout({"broken.dfm",
                "object broken: TBroken\n"
                "  object road: TPanel\n"
                "    Colour = clGray\n"
                "  end\n"
                "end\n"});
  }
  static constexpr std::string_view kClassName = "TBroken";
  std::string_view ClassName() const override { return kClassName; }
  VCL_PUBLISHED(TPanel, road);
};

class StartUpGuard : public ::testing::Test {
 protected:
  StartUpGuard() {
    backend.onException = [this](const std::string& message) { shown.push_back(message); };
    backend.onRun = [this] { ran = true; };
  }

  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app{backend};
  std::vector<std::string> shown;
  bool ran = false;
};

TEST_F(StartUpGuard, ALayoutErrorIsShownAndTheProgramEndsWithStatusOne) {
  TBroken* broken = nullptr;
  const int status = veltora::RunGuarded([&] {
    app.CreateForm(broken);
    app.Run();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown, std::vector<std::string>{"broken.dfm:3: TPanel has no property 'Colour'"});
  EXPECT_FALSE(ran);
  EXPECT_EQ(app.ErrorCount(), 0);  // shown by the guard, not by the handlers' guard
}

TEST_F(StartUpGuard, AnythingElseThrownIsShownWithAnEmptyMessage) {
  EXPECT_EQ(veltora::RunGuarded([] { throw std::runtime_error("not one of ours"); }), 1);
  EXPECT_EQ(veltora::RunGuarded([] { throw 42; }), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"", ""}));
}

TEST_F(StartUpGuard, TheGameStartsAndReturnsZero) {
  EXPECT_EQ(veltora::RunGame(), 0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(app.Forms().size(), 3u);
  EXPECT_EQ(app.MainForm()->Name, "Form1");
  EXPECT_EQ(app.Forms()[1]->Name, "frmMain");
  EXPECT_EQ(app.Forms()[2]->Name, "frmkiroku");
}

// The windows' globals name the windows while the application lives, and nothing after.
TEST(GameGlobals, AreClearedWhenTheApplicationEnds) {
  {
    vcl::headless::HeadlessBackend backend;
    backend.onRun = [] {};
    vcl::TApplication app(backend);
    ASSERT_EQ(veltora::RunGame(), 0);
    ASSERT_EQ(app.Forms().size(), 3u);
    EXPECT_EQ(Form1, app.Forms()[0].get());
    EXPECT_EQ(frmMain, app.Forms()[1].get());
    EXPECT_EQ(frmkiroku, app.Forms()[2].get());
  }
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_EQ(frmkiroku, nullptr);
}

}  // namespace
