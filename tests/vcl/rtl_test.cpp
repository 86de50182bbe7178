// The run-time functions: conversions the state edits depend on, and the colour and font
// notations the layouts and the replay dumps use.
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <optional>

#include "vcl/color.h"
#include "vcl/exception.h"
#include "vcl/font.h"
#include "vcl/rtl.h"

namespace {

struct IntCase {
  const char* text;
  std::optional<int> value;  // none: EConvertError
};

class StrToIntCases : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntCases, ConvertsOrRaises) {
  const IntCase& c = GetParam();
  if (c.value) {
    EXPECT_EQ(vcl::StrToInt(c.text), *c.value) << c.text;
  } else {
    try {
      vcl::StrToInt(c.text);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntCases,
                         testing::Values(IntCase{"0", 0}, IntCase{"1", 1}, IntCase{"103", 103},
                                         IntCase{"-1", -1}, IntCase{"+7", 7}, IntCase{"007", 7},
                                         IntCase{"-0", 0},
                                         IntCase{"2147483647", std::numeric_limits<int>::max()},
                                         IntCase{"-2147483648", std::numeric_limits<int>::min()},
                                         IntCase{"2147483648", {}}, IntCase{"-2147483649", {}},
                                         IntCase{"99999999999999999999", {}}, IntCase{"", {}},
                                         IntCase{" ", {}}, IntCase{" 1", {}}, IntCase{"1 ", {}},
                                         IntCase{"x", {}}, IntCase{"1x", {}}, IntCase{"-", {}},
                                         IntCase{"+", {}}, IntCase{"--1", {}}, IntCase{"1.0", {}},
                                         IntCase{"１", {}}, IntCase{"0x10", {}}));

TEST(IntToStr, WritesPlainDecimal) {
  EXPECT_EQ(vcl::IntToStr(0), "0");
  EXPECT_EQ(vcl::IntToStr(-5), "-5");
  EXPECT_EQ(vcl::IntToStr(1500), "1500");
  EXPECT_EQ(vcl::IntToStr(std::numeric_limits<int>::min()), "-2147483648");
}

TEST(ClampedAdd, HoldsTheSignedRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(vcl::ClampedAdd(1, 1), 2);
  EXPECT_EQ(vcl::ClampedAdd(kMax, 1), kMax);
  EXPECT_EQ(vcl::ClampedAdd(kMax - 5, 10), kMax);
  EXPECT_EQ(vcl::ClampedAdd(kMin, -1), kMin);
  EXPECT_EQ(vcl::ClampedAdd(kMin, 1), kMin + 1);
}

TEST(FormatDateTime, MonthAndDayWithSlash) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 6;  // July
  local.tm_mday = 4;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(vcl::FormatDateTime("mm/dd", when), "07/04");
  EXPECT_EQ(vcl::FormatDateTime("yyyy-mm-dd hh:nn", when), "2026-07-04 23:59");
}

TEST(TextLength, CountsCharactersNotBytes) {
  EXPECT_EQ(vcl::TextLength("1234"), 4);
  EXPECT_EQ(vcl::TextLength(""), 0);
  EXPECT_EQ(vcl::TextLength("終了！"), 3);
}

TEST(Colors, NamesAndHexRoundTrip) {
  EXPECT_EQ(vcl::ColorToString(vcl::clSkyBlue), "clSkyBlue");
  EXPECT_EQ(vcl::ColorToString(vcl::clHighlight), "clHighlight");
  EXPECT_EQ(vcl::ColorToString(0x00123456), "$00123456");
  EXPECT_EQ(vcl::ColorFromString("$00123456"), 0x00123456u);
  EXPECT_EQ(vcl::ColorFromString("$00F0CAA6"), vcl::clSkyBlue);
  EXPECT_EQ(vcl::ColorToString(*vcl::ColorFromString("$00808080")), "clGray");
  EXPECT_FALSE(vcl::ColorFromString("$00abcdef").has_value());
  EXPECT_FALSE(vcl::ColorFromString("$0112345").has_value());
  EXPECT_FALSE(vcl::ColorFromString("clgray").has_value());
  EXPECT_EQ(vcl::RedOf(vcl::clSkyBlue), 0xA6u);
  EXPECT_EQ(vcl::BlueOf(vcl::clSkyBlue), 0xF0u);
}

TEST(FontSize, FollowsTheStoredHeightAt96Dpi) {
  struct {
    int height;
    int size;
  } const cases[] = {{-11, 8},  {-19, 14}, {-21, 16}, {-27, 20}, {-32, 24},
                     {-37, 28}, {-48, 36}, {-64, 48}, {-96, 72}};
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::FontSizeFromHeight(c.height), c.size) << c.height;
    EXPECT_EQ(vcl::FontHeightFromSize(c.size), c.height) << c.size;
  }
}

}  // namespace

namespace {

TEST(FontSize, ExtremeValuesConvertWithoutOverflow) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(vcl::FontHeightFromSize(kMax), kMin);
  EXPECT_EQ(vcl::FontSizeFromHeight(kMin), 1610612736);
  EXPECT_EQ(vcl::FontSizeFromHeight(kMax), 1610612735);
}

}  // namespace
