// The rules of showing a form that every backend shares (vcl/show/).
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vcl/headless/headless_backend.h"
#include "vcl/show/changes.h"
#include "vcl/show/live_backend.h"
#include "vcl/show/look.h"
#include "vcl/show/peer_classes.h"
#include "vcl/show/rules.h"
#include "vcl/vcl.h"

namespace {

using namespace vcl;

// A form that is never loaded, its controls put together by hand.
class BareForm : public TForm {
 public:
  BareForm() : TForm(nullptr) {}
  std::string_view ClassName() const override { return "TBareForm"; }
};

TEST(ShowLook, PointSizesBecomePixelsAt96PerInchWithinBounds) {
  const struct {
    int points;
    int pixels;
  } sizes[] = {
      {8, 11},
      {14, 19},
      {20, 27},
      {36, 48},
      {72, 96},
      {150, 200},
      {0, 1},
      {-5, 1},
      {INT_MIN, 1},
      // Past these, points * 4 / 3 is no int any more: the size stops at the most, never wraps.
      {3072, 4096},
      {3073, show::kMaxPixelSize},
      {1610612735, show::kMaxPixelSize},
      {1610612736, show::kMaxPixelSize},
      {INT_MAX, show::kMaxPixelSize},
  };
  for (const auto& s : sizes) {
    EXPECT_EQ(show::PixelSizeFor(s.points), s.pixels) << s.points << " pt";
  }
}

TEST(ShowLook, ColoursKeepTheirChannelsAndSystemColoursComeFromThePalette) {
  // Blue in the high byte of a TColor, red in the low one: a swap shows on the asymmetric ones.
  EXPECT_EQ(show::RgbOf(clSkyBlue), 0xA6CAF0U);
  EXPECT_EQ(show::RgbOf(clNavy), 0x000080U);
  EXPECT_EQ(show::RgbOf(clOlive), 0x808000U);
  EXPECT_EQ(show::RgbOf(clBtnFace), 0xEFEFEFU);
  EXPECT_EQ(show::RgbOf(clWindowText), 0x000000U);
  EXPECT_EQ(show::RgbOf(clHighlight), 0x308CC6U);
}

TEST(ShowLook, LayoutFontsHaveTheirStandInsAndOtherNamesPassThrough) {
  ASSERT_NE(show::FontSubstituteFor("メイリオ"), nullptr);
  EXPECT_STREQ(show::FontSubstituteFor("メイリオ")->family, "Noto Sans CJK JP");
  EXPECT_STREQ(show::FontSubstituteFor("Tahoma")->package, "fonts-dejavu-core");
  EXPECT_EQ(show::FontSubstituteFor("Courier New"), nullptr);
  EXPECT_EQ(show::FontSubstituteFor("tahoma"), nullptr);  // names match exactly
}

// Records what a backend's peers hear.
class NotedPeer : public ComponentPeer {
 public:
  NotedPeer(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void Sync(const PropertyBase&) override {}
  void ContainerColorChanged() override { log_.push_back(name_ + " follows"); }
  void Detach() override {}
  const std::string& Name() const { return name_; }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// Form ─ outer (panel) ─ inner (panel, own colour), taker (panel), caption (label)
//      └ state (edit) ─ nothing
class ShowRules : public testing::Test {
 protected:
  ShowRules() {
    form.InsertControl(outer);
    form.InsertControl(state);
    outer.InsertControl(inner);
    outer.InsertControl(taker);
    outer.InsertControl(caption);
    inner.ParentBackground = false;
    outer.Name = "outer";
    inner.Name = "inner";
    taker.Name = "taker";
    caption.Name = "caption";
    state.Name = "state";
  }

  BareForm form;
  TPanel outer{&form};
  TPanel inner{&form};
  TPanel taker{&form};
  TLabel caption{&form};
  TEdit state{&form};
  std::vector<std::string> log;
};

TEST_F(ShowRules, OnlyControlsThatTakeTheContainersBackgroundAreTold) {
  for (TControl* control : std::vector<TControl*>{&inner, &taker, &caption}) {
    control->SetPeer(std::make_unique<NotedPeer>(log, control->Name));
  }
  show::TellBackgroundTakers(outer);
  EXPECT_EQ(log, (std::vector<std::string>{"taker follows"}));
  EXPECT_TRUE(show::TakesContainerColor(outer));
  EXPECT_FALSE(show::TakesContainerColor(inner));
  EXPECT_FALSE(show::TakesContainerColor(caption));
}

// The walk: each shown control's peer is made where its container's went; a class without a
// maker shows as its nearest base does, and one without either is skipped.
TEST_F(ShowRules, TheWalkGivesEveryShownControlItsPeerInItsContainersPlace) {
  show::PeerClasses<std::string> classes;
  classes.Register<TControl>([this](TControl& control, const std::string& place) {
    log.push_back(control.Name + " in " + place);
    return std::make_unique<NotedPeer>(log, place + "/" + control.Name);
  });
  classes.Register<TLabel>([this](TLabel& label, const std::string& place) {
    log.push_back("label " + label.Name + " in " + place);
    return std::make_unique<NotedPeer>(log, place + "/" + label.Name);
  });
  classes.Register<TEdit>([](TEdit&, const std::string&) { return nullptr; });
  show::BuildControls(classes, form, std::string("form"),
                      [](const ComponentPeer& peer, const std::string&) {
                        return dynamic_cast<const NotedPeer&>(peer).Name();
                      });
  EXPECT_EQ(log, (std::vector<std::string>{"outer in form", "inner in form/outer",
                                           "taker in form/outer", "label caption in form/outer"}));
  EXPECT_NE(outer.Peer(), nullptr);
  EXPECT_NE(caption.Peer(), nullptr);
  EXPECT_EQ(state.Peer(), nullptr);
}

// Each property's registration line says what its change shows; the peers act on that.
TEST_F(ShowRules, EveryChangeShowsWhatItsRegistrationSays) {
  const show::ShownChanges changes(caption);
  const struct {
    const PropertyBase& property;
    Shows shows;
  } cases[] = {
      {caption.Visible, Shows::Visibility},
      {caption.Left, Shows::Move},
      {caption.Height, Shows::Resize},
      {caption.AutoSize, Shows::Fit},
      {caption.Caption, Shows::Text},
      {caption.Font.Size, Shows::Font},
      {caption.Font.Style, Shows::Font},
      {caption.Font.Color, Shows::TextColour},
      {caption.Transparent, Shows::Nothing},
      {outer.Caption, Shows::Nothing},  // another control's: not this one's change
  };
  for (const auto& c : cases) {
    EXPECT_EQ(changes.Of(c.property), c.shows) << static_cast<int>(c.shows);
  }
  EXPECT_EQ(show::ShownChanges(form).Of(form.Caption), Shows::Text);
  EXPECT_EQ(show::ShownChanges(outer).Of(outer.Color), Shows::Colour);
}

// The looks text keys the desktop's pictures of panels: what changes the pixels changes it,
// what only moves or hides the panel does not.
TEST_F(ShowRules, TheLooksTextFollowsWhatShowsAndNothingElse) {
  const show::ShownChanges changes(taker);
  const std::string before = changes.LooksText();
  taker.Left = 40;
  taker.Visible = false;
  EXPECT_EQ(changes.LooksText(), before);
  for (const auto& change : std::vector<std::function<void()>>{
           [this] { taker.Caption = "×"; }, [this] { taker.Width = 31; },
           [this] { taker.Color = clRed; }, [this] { taker.Font.Size = 14; },
           [this] { taker.Font.Color = clYellow; }, [this] { taker.Font.Name = "メイリオ"; }}) {
    const std::string was = changes.LooksText();
    change();
    EXPECT_NE(changes.LooksText(), was);
  }
}

TEST_F(ShowRules, AClickIsRefusedWhileABoxIsOpenOrOnAHiddenWindowOrControl) {
  headless::HeadlessBackend backend;
  TApplication application(backend);
  TButton button(&form);
  form.InsertControl(button);
  const struct {
    const char* name;
    bool formShown;
    bool buttonVisible;
    bool boxOpen;
    std::optional<show::ClickRefusal> refusal;
  } cases[] = {
      {"taken", true, true, false, std::nullopt},
      {"box", true, true, true, show::ClickRefusal::BoxOpen},
      {"box over a hidden window", false, true, true, show::ClickRefusal::BoxOpen},
      {"hidden window", false, true, false, show::ClickRefusal::WindowHidden},
      {"hidden window and button", false, false, false, show::ClickRefusal::WindowHidden},
      {"hidden button", true, false, false, show::ClickRefusal::ControlHidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form.Visible = c.formShown;
    button.Visible = c.buttonVisible;
    std::optional<show::ClickRefusal> seen;
    if (c.boxOpen) {
      backend.onMessageBox = [&](const std::string&) { seen = show::RefuseClick(form, button); };
      application.RunMessageBox("over it");
    } else {
      seen = show::RefuseClick(form, button);
    }
    EXPECT_EQ(seen, c.refusal);
  }
  form.Visible = false;
}

// The monotonic clock of the live backend below, moved by hand.
std::int64_t monotonicNanos = 0;

// A live backend that shows nothing: what it does alike with the Qt and web backends. Its
// windows write down what they are asked to do ("Form1 controls", "Form1 show", ...).
class BareLiveBackend final : public show::LiveBackend {
 public:
  BareLiveBackend() : LiveBackend([] { return monotonicNanos; }) {}
  using LiveBackend::RealClock;

  void RunMessageLoop() override { StartClock(); }
  void Quit() override {}

  int starts = 0;
  std::vector<std::pair<bool, std::string>> boxes;  // (an error box?, its text)
  std::vector<std::string> windowLog;

 private:
  class LoggedWindow final : public ComponentPeer, public show::Window {
   public:
    LoggedWindow(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void Sync(const PropertyBase&) override {}
    void Detach() override {}
    void Show() override { log_.push_back(name_ + " show"); }
    void Hide() override { log_.push_back(name_ + " hide"); }
    void Raise() override { log_.push_back(name_ + " raise"); }

   private:
    void MakeControls() override { log_.push_back(name_ + " controls"); }
    std::string name_;
    std::vector<std::string>& log_;
  };

  void MakeWindow(TForm& form, const TForm* owner) override {
    windowLog.push_back(form.Name + " made, owned by " + (owner ? owner->Name : "none"));
    form.SetPeer(std::make_unique<LoggedWindow>(form.Name, windowLog));
  }
  show::Window* WindowOf(const TForm& form) const override {
    return dynamic_cast<LoggedWindow*>(form.Peer());
  }
  void RunModalBox(BoxKind kind, const std::string& text) override {
    boxes.emplace_back(kind == BoxKind::Error, text);
  }
  void ClockStarted() override { ++starts; }
};

// A form without a layout, named FormN.
template <int N>
class NumberedForm : public TForm {
 public:
  explicit NumberedForm(TComponent* owner) : TForm(owner) { Name = "Form" + std::to_string(N); }
  std::string_view ClassName() const override { return "TNumberedForm"; }
};

TEST(LiveBackend, EveryOtherWindowBelongsToTheMainOneAndMakesItsControlsAtItsFirstShow) {
  BareLiveBackend backend;
  {
    TApplication application(backend);
    NumberedForm<1>* first = nullptr;
    NumberedForm<2>* second = nullptr;
    NumberedForm<3>* third = nullptr;
    application.CreateForm(first);
    application.CreateForm(second);
    application.CreateForm(third);
    second->Show();
    first->Show();
    second->Hide();
    second->Show();
    application.BringToFront(*first);
    // Raising a hidden window does nothing; a window never shown never makes its controls.
    second->Hide();
    application.BringToFront(*second);
  }
  const std::vector<std::string> expected = {
      "Form1 made, owned by none",
      "Form2 made, owned by Form1",
      "Form3 made, owned by Form1",
      "Form2 controls",
      "Form2 show",
      "Form1 controls",
      "Form1 show",
      "Form2 hide",
      "Form2 show",
      "Form1 raise",
      "Form2 hide",
  };
  EXPECT_EQ(backend.windowLog, expected);
}

TEST(LiveBackend, TheClockReadsZeroUntilItStartsOnceThenCountsTheMonotonicClock) {
  using std::chrono::milliseconds;
  monotonicNanos = 5'000'000'000;
  BareLiveBackend backend;
  const TDateTime made = backend.LocalNow();
  // Start-up takes 3 s of the monotonic clock and none of the program's.
  monotonicNanos += 3'000'000'000;
  EXPECT_EQ(backend.TimerClock().Now(), 0);
  EXPECT_EQ(backend.LocalNow(), made);
  // A wake-up armed during start-up counts from the clock's making.
  EXPECT_EQ(backend.RealClock().MonotonicNanosAt(10), 5'010'000'000);

  backend.RunMessageLoop();
  const TDateTime zero = backend.StartClock();
  EXPECT_EQ(backend.starts, 1);
  EXPECT_GE(zero, made);
  EXPECT_EQ(backend.RealClock().MonotonicNanosAt(10), 8'010'000'000);

  // Whole milliseconds, the fraction kept apart.
  monotonicNanos += 2'500'999'999;
  EXPECT_EQ(backend.TimerClock().Now(), 2500);
  EXPECT_EQ(backend.RealClock().NanosNow(), 2'500'999'999);
  EXPECT_EQ(backend.LocalNow(), zero + milliseconds(2500));
  // Started again, it neither restarts nor takes a new date.
  EXPECT_EQ(backend.StartClock(), zero);
  EXPECT_EQ(backend.TimerClock().Now(), 2500);
  EXPECT_EQ(backend.starts, 1);
}

TEST(LiveBackend, AMessageAndAnErrorAreEachTheirOwnKindOfBox) {
  BareLiveBackend backend;
  backend.RunMessageBox("The run is over");
  backend.ShowExceptionBox("Access violation");
  const std::vector<std::pair<bool, std::string>> expected = {{false, "The run is over"},
                                                              {true, "Access violation"}};
  EXPECT_EQ(backend.boxes, expected);
}

TEST(HeadlessBackend, NowIsTheGivenStartPlusTheVirtualTime) {
  const TDateTime start = EncodeLocalDateTime(2024, 2, 29, 23, 59, 59);
  headless::HeadlessBackend backend(start);
  EXPECT_EQ(backend.StartClock(), start);
  backend.Wait(1500);
  EXPECT_EQ(backend.LocalNow(), start + std::chrono::milliseconds(1500));
  EXPECT_EQ(backend.StartClock(), start);
}

}  // namespace
