// Component classes: what a registration publishes and to whom, the notation of each property
// type, and the peer a component owns.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/component_class.h"
#include "vcl/controls.h"
#include "vcl/form.h"
#include "vcl/timer.h"

namespace {

using vcl::PropertyTraits;
using vcl::PropertyUse;
using vcl::Shows;

// A control of the test's own, registered the way the component layer's are.
class TGauge : public vcl::TControl {
 public:
  explicit TGauge(vcl::TForm* form) : TControl(form) {}
  static const vcl::ComponentClass& StaticClass();
  const vcl::ComponentClass& Class() const override { return StaticClass(); }

  vcl::Property<int> Level{*this};
  vcl::Property<vcl::TAlign> Needle{*this, vcl::TAlign::alTop};
  int Notch = 0;
};

const vcl::ComponentClass& TGauge::StaticClass() {
  static const vcl::ComponentClass kClass =
      vcl::ComponentClass::Define<TGauge>("TGauge", &TControl::StaticClass())
          .Publish("Level", &TGauge::Level, Shows::Nothing)
          .Publish("Needle", &TGauge::Needle, Shows::Nothing, PropertyUse::NotDumped)
          .Publish("Visible", &TGauge::Visible, Shows::Visibility, PropertyUse::NotDumped)
          .LayoutField("Notch", &TGauge::Notch);
  return kClass;
}

}  // namespace

VCL_REGISTER_CLASS(TGauge)

namespace {

std::vector<std::string> DumpedNames(const vcl::ComponentClass& componentClass) {
  std::vector<std::string> names;
  for (const auto& property : componentClass.Properties()) {
    if (property.Dumped()) {
      names.push_back(property.name);
    }
  }
  return names;
}

TEST(ComponentClass, ExtendsItsBaseAndSaysWhoReadsEachProperty) {
  const vcl::ComponentClass& gauge = TGauge::StaticClass();
  EXPECT_EQ(gauge.Name(), "TGauge");
  EXPECT_EQ(gauge.Base(), &vcl::TControl::StaticClass());
  EXPECT_TRUE(gauge.InheritsFrom(vcl::TControl::StaticClass()));
  EXPECT_FALSE(gauge.InheritsFrom(vcl::TPanel::StaticClass()));
  // The base's Left arrives as the base registered it; Visible is registered again, in place.
  ASSERT_NE(gauge.Find("Left"), nullptr);
  EXPECT_EQ(gauge.Find("Left")->use, PropertyUse::NotDumped);
  EXPECT_EQ(gauge.Find("Visible")->use, PropertyUse::NotDumped);
  EXPECT_EQ(vcl::TControl::StaticClass().Find("Visible")->use, PropertyUse::Dumped);
  EXPECT_EQ(gauge.Find("Notch")->use, PropertyUse::LayoutOnly);
  EXPECT_EQ(DumpedNames(gauge), std::vector<std::string>{"Level"});
  EXPECT_EQ(gauge.Find("Colour"), nullptr);
}

// The dump and `set` read the registrations: these are the keys of the game's classes.
TEST(ComponentClass, TheGameClassesDumpWhatTheReplayFormatLists) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(DumpedNames(vcl::TPanel::StaticClass()),
            (Names{"Visible", "Caption", "Color", "Font.Color", "Font.Size"}));
  EXPECT_EQ(DumpedNames(vcl::TLabel::StaticClass()),
            (Names{"Visible", "Caption", "Font.Color", "Font.Size"}));
  EXPECT_EQ(DumpedNames(vcl::TButton::StaticClass()),
            (Names{"Visible", "Caption", "Font.Color", "Font.Size"}));
  EXPECT_EQ(DumpedNames(vcl::TEdit::StaticClass()), (Names{"Visible", "Text"}));
  EXPECT_EQ(DumpedNames(vcl::TTimer::StaticClass()), (Names{"Enabled", "Interval"}));
  EXPECT_EQ(DumpedNames(vcl::TListBox::StaticClass()),
            (Names{"Visible", "Items", "ItemIndex", "Font.Color", "Font.Size"}));
  // A timer's place in the designer is read from the layout and kept nowhere.
  const vcl::PublishedProperty* left = vcl::TTimer::StaticClass().Find("Left");
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->Readable());
  EXPECT_FALSE(left->fromScript("3").has_value());
}

TEST(ComponentClass, LayoutsNameOnlyRegisteredClasses) {
  for (const char* name :
       {"TPanel", "TLabel", "TButton", "TEdit", "TTimer", "TListBox", "TGauge"}) {
    const vcl::ComponentClass* found = vcl::FindComponentClass(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->Name(), name);
    EXPECT_TRUE(found->Creatable()) << name;
  }
  for (const char* name : {"TControl", "TForm", "TApplication", "TPanel ", ""}) {
    EXPECT_EQ(vcl::FindComponentClass(name), nullptr) << name;
  }
  auto made = vcl::FindComponentClass("TGauge")->Create(nullptr);
  EXPECT_EQ(made->ClassName(), "TGauge");
}

TEST(ComponentClass, ReadsWritesAndNamesAPropertyOfAComponent) {
  TGauge gauge(nullptr);
  const vcl::ComponentClass& c = gauge.Class();
  const auto write = c.Find("Level")->fromScript("-12");
  ASSERT_TRUE(write.has_value());
  (*write)(gauge);
  EXPECT_EQ(gauge.Level, -12);
  EXPECT_EQ(c.Find("Level")->DumpText(gauge), "-12");
  EXPECT_EQ(c.Find("Needle")->DumpText(gauge), "alTop");
  EXPECT_FALSE(c.Find("Level")->fromScript("twelve").has_value());
  EXPECT_EQ(c.Describe(gauge, gauge.Level), c.Find("Level"));
  EXPECT_EQ(c.Describe(gauge, gauge.Width), c.Find("Width"));
  EXPECT_EQ(c.Describe(gauge, gauge.Font.Size), nullptr);  // a gauge publishes no font

  vcl::LayoutValue identifier;
  identifier.kind = vcl::LayoutValue::Kind::Identifier;
  identifier.text = "alClient";
  EXPECT_TRUE(c.Find("Needle")->setFromLayout(gauge, identifier));
  EXPECT_EQ(gauge.Needle, vcl::TAlign::alClient);
  EXPECT_FALSE(c.Find("Level")->setFromLayout(gauge, identifier));
  EXPECT_EQ(c.Find("Needle")->layoutExpects,
            "one of alNone, alTop, alBottom, alLeft, alRight, alClient");
}

// Each type's dump notation reads back as itself; what does not fit is refused.
TEST(PropertyTraits, TheDumpNotationReadsBack) {
  struct Case {
    std::string (*roundTrip)(std::string_view);
    std::string text;
    bool fits;
  };
  auto trip = []<class T>(T*) {
    return +[](std::string_view text) {
      const auto value = PropertyTraits<T>::FromScript(text);
      return value ? PropertyTraits<T>::ToDump(*value) : std::string("<refused>");
    };
  };
  const auto styles = trip(static_cast<vcl::TFontStyles*>(nullptr));
  const auto align = trip(static_cast<vcl::TAlign*>(nullptr));
  const auto charset = trip(static_cast<vcl::TFontCharset*>(nullptr));
  const auto colour = trip(static_cast<vcl::TColor*>(nullptr));
  const auto lines = trip(static_cast<vcl::TStrings*>(nullptr));
  const std::vector<Case> cases{
      {styles, "[]", true},
      {styles, "[fsBold]", true},
      {styles, "[fsBold,fsItalic,fsUnderline,fsStrikeOut]", true},
      {styles, "[fsBold,]", false},
      {styles, "[fsBold, fsItalic]", false},
      {styles, "fsBold", false},
      {styles, "[fsbold]", false},
      {align, "alClient", true},
      {align, "alclient", false},
      {align, "5", false},
      {charset, "SHIFTJIS_CHARSET", true},
      {charset, "128", false},
      {colour, "$00123456", true},
      {colour, "clMoneyGreen", true},
      {lines, "", true},
      {lines, "'one'", true},
      {lines, "'1  1234  2026/12/26 14:03' ''", true},
      {lines, "'it''s' 'a'", true},
      {lines, "'記録' '一覧'", true},
      {lines, "'one''", false},
      {lines, "'one'  'two'", false},
      {lines, "'one''two'", true},
      {lines, "one", false},
      {lines, "'one' ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.roundTrip(c.text), c.fits ? c.text : "<refused>") << c.text;
  }
  // Styles print in one order, whatever order they were written in.
  EXPECT_EQ(styles("[fsItalic,fsBold]"), "[fsBold,fsItalic]");
}

// The one reading of a number's digits, for layouts and replay scripts: up to the limit, never
// past it, and never overflowing on the way there.
TEST(PropertyTraits, DigitsReadUpToTheirLimit) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::string_view digits;
    std::int64_t limit;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0, 0},
      {"007", 7, 7},
      {"8", 7, std::nullopt},
      {"4294967295", 0xFFFFFFFFLL, 0xFFFFFFFFLL},
      {"4294967296", 0xFFFFFFFFLL, std::nullopt},
      {"9223372036854775807", kMax, kMax},
      {"9223372036854775808", kMax, std::nullopt},
      {"99999999999999999999", kMax, std::nullopt},  // would wrap before the comparison
      {"", kMax, std::nullopt},
      {"-1", kMax, std::nullopt},
      {"+1", kMax, std::nullopt},
      {"1 ", kMax, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::DigitsValue(c.digits, c.limit), c.value) << c.digits;
  }
}

// Tells what its component said, and whether it was let go.
class ProbePeer : public vcl::ComponentPeer {
 public:
  struct Log {
    std::vector<const vcl::PropertyBase*> synced;
    int detached = 0;
    int destroyed = 0;
  };
  explicit ProbePeer(Log& log) : log_(log) {}
  ~ProbePeer() override { ++log_.destroyed; }
  void Sync(const vcl::PropertyBase& changed) override { log_.synced.push_back(&changed); }
  void Detach() override { ++log_.detached; }

 private:
  Log& log_;
};

TEST(ComponentPeer, IsToldOfEachChangeAndGoesWithItsComponent) {
  ProbePeer::Log log;
  {
    vcl::TPanel panel(nullptr);
    panel.SetPeer(std::make_unique<ProbePeer>(log));
    panel.Caption = "a";
    panel.Caption = "a";  // no change, no notice
    panel.Font.Size = 12;
    panel.Left = 3;
    const std::vector<const vcl::PropertyBase*> expected{&panel.Caption, &panel.Font.Size,
                                                         &panel.Left};
    EXPECT_EQ(log.synced, expected);
    EXPECT_EQ(log.detached, 0);
  }
  EXPECT_EQ(log.detached, 1);
  EXPECT_EQ(log.destroyed, 1);
}

TEST(ComponentPeer, ANewPeerReplacesTheOldOne) {
  ProbePeer::Log first;
  ProbePeer::Log second;
  vcl::TEdit edit(nullptr);
  edit.SetPeer(std::make_unique<ProbePeer>(first));
  edit.SetPeer(std::make_unique<ProbePeer>(second));
  EXPECT_EQ(first.detached, 1);
  EXPECT_EQ(first.destroyed, 1);
  edit.Text = "7";
  EXPECT_TRUE(first.synced.empty());
  EXPECT_EQ(second.synced.size(), 1u);
  edit.ReleasePeer();
  EXPECT_EQ(edit.Peer(), nullptr);
  EXPECT_EQ(second.detached, 1);
  edit.Text = "8";
  EXPECT_EQ(second.synced.size(), 1u);
}

// Without a peer a control's writes are told to no one; they still take effect, and a peer
// given later (again after a release) hears the changes from then on, its font's too.
TEST(ComponentPeer, ALaterPeerHearsWhatComesAfterPeerlessWrites) {
  vcl::TLabel label(nullptr);
  label.Caption = "1";
  label.Font.Size = 20;
  EXPECT_EQ(label.Caption.get(), "1");
  EXPECT_EQ(label.Font.Height(), -27);
  for (int round = 0; round < 2; ++round) {
    ProbePeer::Log log;
    label.SetPeer(std::make_unique<ProbePeer>(log));
    label.Caption = "2";
    label.Font.Size = round == 0 ? 30 : 20;
    label.ReleasePeer();
    label.Caption = "3";
    const std::vector<const vcl::PropertyBase*> expected{&label.Caption, &label.Font.Size};
    EXPECT_EQ(log.synced, expected) << "round " << round;
    EXPECT_EQ(label.Caption.get(), "3");
  }
  EXPECT_EQ(label.Font.Height(), -27);
}

// A peer taken back is handed over as it is, not let go: it can go behind another peer (the
// pace probe's watch does so) and hear the component's changes again once given back.
TEST(ComponentPeer, ATakenPeerIsNeitherDetachedNorDestroyedAndCanBeGivenBack) {
  ProbePeer::Log log;
  vcl::TLabel label(nullptr);
  label.SetPeer(std::make_unique<ProbePeer>(log));
  std::unique_ptr<vcl::ComponentPeer> taken = label.TakePeer();
  EXPECT_EQ(label.Peer(), nullptr);
  EXPECT_EQ(log.detached, 0);
  EXPECT_EQ(log.destroyed, 0);
  label.Caption = "unheard";
  EXPECT_TRUE(log.synced.empty());
  label.SetPeer(std::move(taken));
  label.Caption = "heard";
  const std::vector<const vcl::PropertyBase*> expected{&label.Caption};
  EXPECT_EQ(log.synced, expected);
  EXPECT_EQ(log.detached, 0);
}

}  // namespace
