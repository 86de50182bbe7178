// Keyboard play on the race window, through the component layer: which keys are the
// window's, what a press does, and when a press does nothing.
#include <gmock/gmock.h>

#include <string>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::IsEmpty;
using vcl::LetterKey;
using vcl::PressKey;
using vcl::TKey;

class KeyboardTest : public GameTest {
 protected:
  void SetUp() override { OpenRace(); }

  // A fresh press of the key on the race window, as the backend hands it on.
  bool Press(TKey key) { return PressKey(*frmMain, key, false); }
};

// Each steering key does what a click on its button does: the star changes lanes and the
// press counts towards the centre-star mode.
struct SteeringCase {
  const char* name;
  TKey key;
  bool startsInLeftLane;
  const char* uraAfter;
};

class SteeringKeyTest : public KeyboardTest, public ::testing::WithParamInterface<SteeringCase> {};

TEST_P(SteeringKeyTest, MovesTheStarAsItsButtonDoes) {
  const SteeringCase& c = GetParam();
  ASSERT_TRUE(Click(frmMain->btnstart));
  frmMain->hosi1->Visible = c.startsInLeftLane;
  frmMain->hosi2->Visible = !c.startsInLeftLane;
  frmMain->edtura->Text = "3";
  EXPECT_TRUE(Press(c.key));
  EXPECT_EQ(frmMain->hosi1->Visible.get(), !c.startsInLeftLane);
  EXPECT_EQ(frmMain->hosi2->Visible.get(), c.startsInLeftLane);
  EXPECT_EQ(frmMain->edtura->Text.get(), c.uraAfter);
  EXPECT_EQ(app.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, SteeringKeyTest,
                         ::testing::Values(SteeringCase{"RightArrow", TKey::Right, true, "4"},
                                           SteeringCase{"D", LetterKey('D'), true, "4"},
                                           SteeringCase{"LeftArrow", TKey::Left, false, "2"},
                                           SteeringCase{"A", LetterKey('A'), false, "2"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(KeyboardTest, PAndPauseStartAndPauseWhateverTheCaption) {
  for (const TKey key : {LetterKey('P'), TKey::Pause}) {
    SCOPED_TRACE(static_cast<int>(key));
    ASSERT_EQ(frmMain->btnstart->Caption.get(), "スタート");
    EXPECT_TRUE(Press(key));
    EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
    EXPECT_TRUE(frmMain->Tbatu->Enabled);
    EXPECT_TRUE(Press(key));
    EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
    EXPECT_FALSE(frmMain->Tbatu->Enabled);
  }
}

TEST_F(KeyboardTest, AHeldKeyIsOnePress) {
  frmMain->hosi1->Visible = true;
  const Snapshot changes = ChangesOf([&] {
    EXPECT_TRUE(Press(TKey::Right));
    // Thirty auto-repeats a second while it is held: claimed, and nothing more.
    for (int repeat = 0; repeat < 30; ++repeat) {
      EXPECT_TRUE(PressKey(*frmMain, TKey::Right, true));
    }
  });
  EXPECT_EQ(frmMain->edtura->Text.get(), "1");
  EXPECT_EQ(changes.size(), 3u) << "the balance and the two lanes";
  // Released and pressed again, it counts again.
  EXPECT_TRUE(Press(TKey::Right));
  EXPECT_EQ(frmMain->edtura->Text.get(), "2");
}

TEST_F(KeyboardTest, UpAndDownAreTheWindowsButDoNothing) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  for (const TKey key : {TKey::Up, TKey::Down}) {
    SCOPED_TRACE(static_cast<int>(key));
    EXPECT_THAT(ChangesOf([&] { EXPECT_TRUE(Press(key)); }), IsEmpty());
  }
}

TEST_F(KeyboardTest, OtherKeysAndOtherWindowsAreLeftToTheToolkit) {
  for (const TKey key : {TKey::Return, TKey::Space, LetterKey('W'), LetterKey('S')}) {
    SCOPED_TRACE(static_cast<int>(key));
    EXPECT_THAT(ChangesOf([&] { EXPECT_FALSE(Press(key)); }), IsEmpty());
  }
  // The title and the record window bind nothing: their buttons go by focus only.
  for (vcl::TForm* form : {static_cast<vcl::TForm*>(Form1), static_cast<vcl::TForm*>(frmkiroku)}) {
    SCOPED_TRACE(form->Name);
    for (const TKey key : {TKey::Left, TKey::Right, LetterKey('P'), TKey::Pause}) {
      EXPECT_FALSE(PressKey(*form, key, false));
    }
  }
}

TEST_F(KeyboardTest, KeysDoNothingWhileABoxIsOpenOrOnAHiddenWindow) {
  frmMain->hosi1->Visible = true;
  Snapshot duringBox;
  insideBox = [&] {
    duringBox = ChangesOf([&] {
      for (const TKey key : {TKey::Right, LetterKey('D'), LetterKey('P'), TKey::Pause}) {
        EXPECT_TRUE(Press(key)) << "still the window's key: the toolkit must not act on it";
      }
    });
  };
  vcl::ShowMessage("終了！");
  EXPECT_THAT(duringBox, IsEmpty());

  frmMain->Hide();
  EXPECT_THAT(ChangesOf([&] { EXPECT_TRUE(Press(TKey::Right)); }), IsEmpty());
  frmMain->Show();
  EXPECT_TRUE(Press(TKey::Right));
  EXPECT_TRUE(frmMain->hosi2->Visible);
}

TEST_F(KeyboardTest, AKeyForAHiddenButtonDoesNothing) {
  frmMain->hosi1->Visible = true;
  frmMain->Button2->Visible = false;
  EXPECT_THAT(ChangesOf([&] { EXPECT_TRUE(Press(TKey::Right)); }), IsEmpty());
}

}  // namespace
}  // namespace veltora::testing
