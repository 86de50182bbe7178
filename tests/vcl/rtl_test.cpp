// The run-time functions: conversions the state edits depend on, and the colour and font
// notations the layouts and the replay dumps use.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>

#include "vcl/color.h"
#include "vcl/exception.h"
#include "vcl/font.h"
#include "vcl/rtl.h"

namespace {

// Pins the results of the vcl run-time functions that turn integers, dates, colours and font sizes
// into text or numbers and back, with the limits at which they clamp or refuse. Integer parsing
// runs as a parameterised suite: a row carries a text and an expected value, and one test body
// takes the success or the error branch by whether that value is present. The remaining tests keep
// their rows in local tables or plain expectations. They set up nothing for each other; row order
// matters only in the table of repeated date questions.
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
    // A plain try block instead of EXPECT_THROW, because the message is checked as well as the
    // type. An exception of another type escapes the handler and fails the case.
    try {
      vcl::StrToInt(c.text);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
    }
  }
}

// Both ends of the int range parse and their neighbours one step outside raise. Leading zeros stay
// decimal, so "007" is 7. A single sign is allowed, but it needs digits after it, and blanks, a
// hex prefix or a full-width digit make the whole text invalid.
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
  // Up to seven digits are made in one piece, longer numbers the general way: both sides of
  // that edge, with and without a sign, and the ends of the range.
  struct {
    std::int64_t value;
    const char* text;
  } const cases[] = {
      {9, "9"},
      {10, "10"},
      {-10, "-10"},
      {9'999'999, "9999999"},
      {-9'999'999, "-9999999"},
      {10'000'000, "10000000"},
      {-10'000'000, "-10000000"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::IntToStr(c.value), c.text);
  }
}

// A sum outside int stops at the nearer end: kMax - 5 + 10 would be five past the top and gives
// kMax. The last line guards the opposite slip, since a sum that fits must come back unclamped
// even when it starts from kMin.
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
  const vcl::TDateTime when = vcl::EncodeLocalDateTime(2026, 7, 4, 23, 59, 0);
  EXPECT_EQ(vcl::FormatDateTime("mm/dd", when), "07/04");
  // In these patterns mm is the month and nn the minute, hence 07 and 59 in one text.
  EXPECT_EQ(vcl::FormatDateTime("yyyy-mm-dd hh:nn", when), "2026-07-04 23:59");
}

// Every instant from year 1 to 9999 reads back as the local date and time it was made from,
// also past the ends of a nanosecond clock (1677-09-21 and 2262-04-11).
TEST(FormatDateTime, ReadsBackEveryYearFromOneTo9999) {
  // The year is written without padding, so year 1 gives "1" under yyyy, while the other fields
  // keep two digits.
  struct {
    int year, month, day, hour, minute, second;
    const char* text;
  } const cases[] = {
      {1, 1, 1, 0, 0, 0, "1-01-01 00:00:00"},
      {1677, 9, 20, 23, 59, 59, "1677-09-20 23:59:59"},
      {1900, 2, 28, 12, 0, 0, "1900-02-28 12:00:00"},
      {2000, 2, 29, 6, 30, 15, "2000-02-29 06:30:15"},
      {2262, 4, 12, 0, 0, 1, "2262-04-12 00:00:01"},
      {9999, 12, 31, 23, 59, 59, "9999-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    const vcl::TDateTime when =
        vcl::EncodeLocalDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(vcl::FormatDateTime("yyyy-mm-dd hh:nn:ss", when), c.text);
  }
  // The last millisecond of a day is still that day; the next one is the next day.
  const vcl::TDateTime lastOfYear =
      vcl::EncodeLocalDateTime(2262, 12, 31, 23, 59, 59) + std::chrono::milliseconds(999);
  EXPECT_EQ(vcl::FormatDateTime("mm/dd", lastOfYear), "12/31");
  EXPECT_EQ(vcl::FormatDateTime("yyyy/mm/dd", lastOfYear + std::chrono::milliseconds(1)),
            "2263/01/01");
}

// Asked again and again as the race does, within a second and across one: each answer is the
// one for its own pattern and second, never the one kept from the question before.
TEST(FormatDateTime, EachQuestionInTurnGetsItsOwnAnswer) {
  using std::chrono::milliseconds;
  // The last second of a year, so that one step of 1000 ms changes second, day, month and year
  // together.
  const vcl::TDateTime lastSecond = vcl::EncodeLocalDateTime(2026, 12, 31, 23, 59, 59);
  // The order of the rows is the test: neighbours share a pattern, a second or neither, and the
  // later rows step back in time. A lone d is no field and is copied as it stands, giving "01/d".
  // One millisecond before the second reads 58, since fractions are cut, not rounded.
  struct {
    const char* pattern;
    vcl::TDateTime when;
    const char* text;
  } const questions[] = {
      {"mm/dd", lastSecond, "12/31"},
      {"mm/dd", lastSecond + milliseconds(500), "12/31"},
      {"hh:nn:ss", lastSecond + milliseconds(500), "23:59:59"},
      {"mm/dd", lastSecond + milliseconds(999), "12/31"},
      {"mm/dd", lastSecond + milliseconds(1000), "01/01"},
      {"mm/dd", lastSecond + milliseconds(1001), "01/01"},
      {"mm/d", lastSecond + milliseconds(1001), "01/d"},
      {"yyyy", lastSecond + milliseconds(1001), "2027"},
      {"yyyy", lastSecond, "2026"},
      {"mm/dd", lastSecond - milliseconds(1), "12/31"},
      {"ss", lastSecond - milliseconds(1), "58"},
  };
  for (const auto& q : questions) {
    EXPECT_EQ(vcl::FormatDateTime(q.pattern, q.when), q.text)
        << q.pattern << " at " << (q.when - lastSecond).count() << " ms";
  }
}

TEST(TextLength, CountsCharactersNotBytes) {
  EXPECT_EQ(vcl::TextLength("1234"), 4);
  EXPECT_EQ(vcl::TextLength(""), 0);
  // Three characters of three bytes each in UTF-8, so a byte count would give 9.
  EXPECT_EQ(vcl::TextLength("終了！"), 3);
}

TEST(Colors, NamesAndHexRoundTrip) {
  EXPECT_EQ(vcl::ColorToString(vcl::clSkyBlue), "clSkyBlue");
  EXPECT_EQ(vcl::ColorToString(vcl::clHighlight), "clHighlight");
  EXPECT_EQ(vcl::ColorToString(static_cast<vcl::TColor>(0x00123456)), "$00123456");
  EXPECT_EQ(vcl::ColorFromString("$00123456"), 0x00123456u);
  EXPECT_EQ(vcl::ColorFromString("$00F0CAA6"), vcl::clSkyBlue);
  // $00808080 has a name, so writing it back yields the name and not the hex text it was read
  // from.
  EXPECT_EQ(vcl::ColorToString(*vcl::ColorFromString("$00808080")), "clGray");
  // Hex digits must be upper case and exactly eight, and names match by case.
  EXPECT_FALSE(vcl::ColorFromString("$00abcdef").has_value());
  EXPECT_FALSE(vcl::ColorFromString("$0112345").has_value());
  EXPECT_FALSE(vcl::ColorFromString("clgray").has_value());
  // Red sits in the low byte and blue in the third: $00F0CAA6 has red A6 and blue F0.
  EXPECT_EQ(vcl::RedOf(vcl::clSkyBlue), 0xA6u);
  EXPECT_EQ(vcl::BlueOf(vcl::clSkyBlue), 0xF0u);
}

// Size is the height without its sign times 72/96, rounded to nearest: 21 gives 15.75, so 16. Back
// again, 8 points give 10.67, so -11. Truncating would break both directions.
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
  // Four thirds of kMax is beyond int, so the height stops at kMin.
  EXPECT_EQ(vcl::FontHeightFromSize(kMax), kMin);
  // kMin has no positive counterpart in int, yet three quarters of 2147483648 is exactly
  // 1610612736, which fits.
  EXPECT_EQ(vcl::FontSizeFromHeight(kMin), 1610612736);
  EXPECT_EQ(vcl::FontSizeFromHeight(kMax), 1610612735);
}

}  // namespace
