// The layout reader: a window built from its text, and a clear message naming the resource
// and line for each kind of text it does not accept.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vcl/controls.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/timer.h"

namespace {

// Feeds layout texts to real forms and checks the components, alignment and error messages that
// come out. TSample loads its layout in its constructor, so building one runs the whole reader: a
// good text leaves the published fields pointing at components, a bad one leaves the constructor
// with an ELayoutError. The good text is shared: tests read it as it stands or alter a copy, and
// the bad cases each swap one passage of it and expect an exact message. TThreePanels takes a
// generated text instead, to try alignment with extreme sizes.
class TSample : public vcl::TForm {
 public:
  explicit TSample(const vcl::LayoutResource& layout) : TForm(nullptr) {
    // Must come before LoadLayout: the reader looks up the name in "OnClick = goClick" among the
    // published handlers, and a name it can't find there is an error.
    PublishHandlers<TSample>({{"goClick", &TSample::goClick}});
    // Called from the constructor body, when the published fields and clicks are already
    // initialised and a virtual call to ClassName reaches TSample's own override.
    LoadLayout(layout);
  }
  static constexpr std::string_view kClassName = "TSample";
  std::string_view ClassName() const override { return kClassName; }

  VCL_PUBLISHED(TPanel, road);
  VCL_PUBLISHED(TButton, go);
  VCL_PUBLISHED(TEdit, counter);
  VCL_PUBLISHED(TTimer, clock);

  // The layout reaches this handler by its published name alone; the counter lets a test see that
  // a click arrived, and how often.
  void goClick(vcl::TObject* /*Sender*/) { ++clicks; }
  int clicks = 0;
};

const std::string kGoodLayout = R"(object sample: TSample
  Left = 0
  Top = 0
  Caption = 'It''s a test'
  ClientWidth = 200
  ClientHeight = 100
  Font.Height = -11
  Font.Name = 'Tahoma'
  object road: TPanel
    Align = alClient
    Caption = '×'
    Color = clGray
    ParentBackground = False
    object go: TButton
      Left = 10
      Top = -5
      Width = 50
      Height = 20
      Caption = 'スタート'
      Font.Color = clBlack
      Font.Height = -21
      Font.Name = 'メイリオ'
      Font.Style = [fsBold, fsItalic]
      OnClick = goClick
    end
    object counter: TEdit
      Text = '0'
      Visible = False
    end
  end
  object clock: TTimer
    Enabled = False
    Interval = 300
  end
end
)";

TEST(LayoutReader, BuildsTheWindowFromItsText) {
  const TSample form({"sample.dfm", kGoodLayout});
  EXPECT_EQ(form.Name, "sample");
  EXPECT_EQ(form.Caption.get(), "It's a test");
  // Nested components count too: road and clock stand directly in the form, go and counter inside
  // road.
  EXPECT_EQ(form.Components().size(), 4u);

  // Aligned to the client area; children keep their own places.
  EXPECT_EQ(form.road->Width, 200);
  // The layout gives road no size of its own; 200 by 100 is the form's client area, handed over by
  // alClient.
  EXPECT_EQ(form.road->Height, 100);
  EXPECT_EQ(form.road->Caption.get(), "×");
  EXPECT_EQ(form.road->Color, vcl::clGray);
  EXPECT_FALSE(form.road->ParentBackground);
  EXPECT_EQ(form.go->Parent(), form.road);
  // A negative place is kept as written, not clamped to the parent's edge.
  EXPECT_EQ(form.go->Top, -5);

  // A control without a font of its own takes its parent's.
  EXPECT_EQ(form.road->Font.Name.get(), "Tahoma");
  // Font.Height -11 is a height in pixels and Size is in points: at 96 pixels per inch, 11 * 72 /
  // 96 = 8.25, which rounds to 8. For go, 21 * 72 / 96 = 15.75 rounds to 16.
  EXPECT_EQ(form.road->Font.Size, 8);
  EXPECT_EQ(form.go->Font.Name.get(), "メイリオ");
  EXPECT_EQ(form.go->Font.Size, 16);
  EXPECT_TRUE(form.go->Font.Style.get().Contains(vcl::fsBold));
  EXPECT_TRUE(form.go->Font.Style.get().Contains(vcl::fsItalic));
  EXPECT_FALSE(form.go->Font.Style.get().Contains(vcl::fsUnderline));

  EXPECT_FALSE(form.counter->Visible);
  EXPECT_EQ(form.counter->Text.get(), "0");
  EXPECT_FALSE(form.clock->Enabled);
  EXPECT_EQ(form.clock->Interval, 300u);
}

TEST(LayoutReader, BindsEventsToTheFormsHandlers) {
  TSample form({"sample.dfm", kGoodLayout});
  form.go->Click();
  form.go->Click();
  EXPECT_EQ(form.clicks, 2);
}

TEST(LayoutReader, ToleratesCarriageReturnsAndBlankLines) {
  std::string text;
  for (char c : kGoodLayout) {
    // Each line end becomes two CR LF pairs, so one pass covers both the stray carriage return and
    // an empty line after each line of text.
    text += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
  }
  const TSample form({"sample.dfm", text});
  EXPECT_EQ(form.go->Caption.get(), "スタート");
}

// The codes either side of the UTF-16 surrogates are characters.
TEST(LayoutReader, CharacterCodesNextToTheSurrogatesAreKept) {
  std::string text = kGoodLayout;
  const std::string caption = "Caption = '×'";
  // Three codes in a row with no quotes between them make one string. 55295 is U+D7FF and 57344 is
  // U+E000, the neighbours of the surrogate range; 1114111 is U+10FFFF, the last code point there
  // is.
  text.replace(text.find(caption), caption.size(), "Caption = #55295#57344#1114111");
  const TSample form({"sample.dfm", text});
  // The caption is held as UTF-8: three bytes each for the first two characters, four for the
  // last.
  EXPECT_EQ(form.road->Caption.get(), "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF");
}

// Three panels whose sizes alignment works from.
class TThreePanels : public vcl::TForm {
 public:
  explicit TThreePanels(const std::string& text) : TForm(nullptr) {
    LoadLayout({"three.dfm", text});
  }
  static constexpr std::string_view kClassName = "TThreePanels";
  std::string_view ClassName() const override { return kClassName; }

  VCL_PUBLISHED(TPanel, a);
  VCL_PUBLISHED(TPanel, b);
  VCL_PUBLISHED(TPanel, c);
};

// Each of a, b and c is a run of whole property lines, and each line must bring its own newline
// because "end" is appended directly. All three panels are written even when a test cares about
// one, since a published field without a component is an error.
std::string ThreePanels(const std::string& clientHeight, const std::string& a, const std::string& b,
                        const std::string& c) {
  auto panel = [](const std::string& name, const std::string& lines) {
    return "  object " + name + ": TPanel\n" + lines + "  end\n";
  };
  return "object three: TThreePanels\n  ClientWidth = 100\n  ClientHeight = " + clientHeight +
         "\n" + panel("a", a) + panel("b", b) + panel("c", c) + "end\n";
}

// Sizes at the ends of the int range: alignment saturates where it would overflow.
TEST(Alignment, SaturatesAtTheEndsOfTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const TThreePanels lowest(ThreePanels("-2147483648", "    Align = alBottom\n    Height = 10\n",
                                        "    Align = alTop\n    Height = 5\n",
                                        "    Align = alClient\n"));
  // The bottom edge is already the lowest int, so going up by the panel's height of 10 would
  // overflow; Top stops at kMin while Height stays 10.
  EXPECT_EQ(lowest.a->Top, kMin);
  EXPECT_EQ(lowest.a->Height, 10);
  EXPECT_EQ(lowest.b->Top, 0);
  EXPECT_EQ(lowest.c->Top, 5);
  // The space left runs from 5 down to a bottom edge far below zero; a negative extent becomes 0.
  EXPECT_EQ(lowest.c->Height, 0);

  const TThreePanels widest(ThreePanels("50", "    Align = alLeft\n    Width = 2147483647\n",
                                        "    Align = alLeft\n    Width = 1\n",
                                        "    Align = alClient\n"));
  EXPECT_EQ(widest.a->Width, kMax);
  // a fills 0 to kMax, so b starts at kMax. Adding b's width of 1 would pass the limit, so c
  // starts at kMax as well and has no width left.
  EXPECT_EQ(widest.b->Left, kMax);
  EXPECT_EQ(widest.b->Height, 50);
  EXPECT_EQ(widest.c->Left, kMax);
  EXPECT_EQ(widest.c->Width, 0);

  const TThreePanels rightmost(ThreePanels("50", "    Align = alRight\n    Width = 2147483647\n",
                                           "    Align = alRight\n    Width = 2147483647\n",
                                           "    Align = alClient\n"));
  // Right alignment works back from the client width: 100 - kMax still fits an int. Taking off
  // kMax a second time for b does not, hence kMin.
  EXPECT_EQ(rightmost.a->Left, 100 - kMax);
  EXPECT_EQ(rightmost.b->Left, kMin);
  EXPECT_EQ(rightmost.c->Width, 0);
}

struct BadLayout {
  std::string name;
  std::string replace;  // a line of the good layout...
  std::string with;     // ...and what stands there instead
  // The complete expected message, with the line number counted in the altered text.
  std::string message;
};

class BadLayouts : public testing::TestWithParam<BadLayout> {};

TEST_P(BadLayouts, AreRejectedWithResourceAndLine) {
  const BadLayout& c = GetParam();
  std::string text = kGoodLayout;
  const auto at = text.find(c.replace);
  // Stops the case when the good layout no longer holds the passage; otherwise replace would be
  // called with npos and throw std::out_of_range.
  ASSERT_NE(at, std::string::npos) << c.replace;
  text.replace(at, c.replace.size(), c.with);
  try {
    TSample form({"sample.dfm", text});
    ADD_FAILURE() << "accepted";
  } catch (const vcl::ELayoutError& e) {
    // Compares the whole message, so wording, resource name and line number are all fixed by the
    // table.
    EXPECT_EQ(e.Message(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadLayouts,
    testing::Values(
        BadLayout{"UnknownClass", "object road: TPanel", "object road: TPanl",
                  "sample.dfm:9: unknown class 'TPanl'"},
        BadLayout{"UnknownProperty", "    Color = clGray", "    Colour = clGray",
                  "sample.dfm:12: TPanel has no property 'Colour'"},
        BadLayout{"BooleanExpected", "      Visible = False", "      Visible = 0",
                  "sample.dfm:28: TEdit.Visible takes True or False, not 0"},
        BadLayout{"UnknownColour", "    Color = clGray", "    Color = clPink",
                  "sample.dfm:12: TPanel.Color takes a colour, not clPink"},
        BadLayout{"StringExpected", "Caption = '×'", "Caption = 12",
                  "sample.dfm:11: TPanel.Caption takes a quoted string, not 12"},
        BadLayout{"NumberExpected", "      Left = 10", "      Left = 'ten'",
                  "sample.dfm:15: TButton.Left takes a whole number, not 'ten'"},
        BadLayout{"NegativeInterval", "Interval = 300", "Interval = -1",
                  "sample.dfm:33: TTimer.Interval takes a whole number from 0 to 4294967295, "
                  "not -1"},
        BadLayout{"UnknownStyle", "[fsBold, fsItalic]", "[fsBold, fsHeavy]",
                  "sample.dfm:23: TButton.Font.Style takes a set of font styles, not "
                  "[fsBold, fsHeavy]"},
        BadLayout{"UnknownAlign", "Align = alClient", "Align = alMiddle",
                  "sample.dfm:10: TPanel.Align takes one of alNone, alTop, alBottom, alLeft, "
                  "alRight, alClient, not alMiddle"},
        BadLayout{"MissingEnd", "    end\n  end\n  object clock", "    end\n  object clock",
                  "sample.dfm:1: object 'sample' has no 'end'"},
        BadLayout{"ExtraEnd", "    Interval = 300\n  end\nend\n",
                  "    Interval = 300\n  end\nend\nend\n",
                  "sample.dfm:36: text after the last 'end'"},
        BadLayout{"TextAfterTheLastEnd", "    Interval = 300\n  end\nend\n",
                  "    Interval = 300\n  end\nend\nobject more: TPanel\n",
                  "sample.dfm:36: text after the last 'end'"},
        BadLayout{"UnclosedString", "Caption = 'スタート'", "Caption = 'スタート",
                  "sample.dfm:19: a string is not closed with '"},
        BadLayout{"NotAPropertyLine", "      Top = -5", "      Top -5",
                  "sample.dfm:16: expected 'NAME = VALUE', 'object' or 'end', not 'Top -5'"},
        BadLayout{"FieldWithoutComponent",
                  "  object clock: TTimer\n    Enabled = False\n    Interval = 300\n  end\n", "",
                  "sample.dfm:1: field 'clock' of TSample has no component in the layout"},
        BadLayout{"ComponentWithoutField", "object counter: TEdit", "object counter2: TEdit",
                  "sample.dfm:26: 'counter2' has no published field in TSample"},
        BadLayout{"ComponentOfTheWrongClass", "object go: TButton", "object go: TPanel",
                  "sample.dfm:14: field 'go' of TSample is a TButton, the layout makes it a "
                  "TPanel"},
        BadLayout{"UnknownHandler", "OnClick = goClick", "OnClick = stopClick",
                  "sample.dfm:24: TSample has no handler 'stopClick' for OnClick"},
        BadLayout{"HandlerIsNotAName", "OnClick = goClick", "OnClick = 'goClick'",
                  "sample.dfm:24: OnClick names a handler, not 'goClick'"},
        BadLayout{"WrongFormClass", "object sample: TSample", "object sample: TOther",
                  "sample.dfm:1: the layout is of class 'TOther', the form is 'TSample'"},
        BadLayout{"DuplicateName", "object counter: TEdit", "object go: TEdit",
                  "sample.dfm:26: a second component named 'go'"},
        BadLayout{"FirstSurrogate", "Caption = '×'", "Caption = 'a'#55296",
                  "sample.dfm:11: #55296 is a UTF-16 surrogate, not a character"},
        BadLayout{"LastSurrogate", "Caption = 'スタート'", "Caption = #57343'b'",
                  "sample.dfm:19: #57343 is a UTF-16 surrogate, not a character"},
        BadLayout{"ControlInsideAButton", "      OnClick = goClick\n    end\n",
                  "      OnClick = goClick\n      object counter: TEdit\n      end\n    end\n",
                  "sample.dfm:25: TButton 'go' cannot hold the control 'counter'"}),
    [](const testing::TestParamInfo<BadLayout>& p) { return p.param.name; });

}  // namespace
