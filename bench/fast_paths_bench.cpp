// The hand-written fast paths of the component layer against the plain code, on the texts and
// numbers the race passes through them on every tick. A fast path stays only with its figure
// from here in a comment beside it. Two gained nothing and gave way to the plain code; they
// are kept here, as what was measured: an in-line byte loop for comparing texts (10.7-24.8 ns
// for the six pairs, against 9.3-18.5 ns for ==) and digits packed into one word for IntToStr
// (4.3-7.6 ns, against 4.5-5.0 ns for std::to_string), medians of five runs.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "vcl/rtl.h"

namespace {

// Was the comparison of property writes and date patterns, before `==`.
bool SameBytesInLine(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// Was IntToStr, before std::to_string: up to seven digits and a sign put together in one
// 64-bit word, the first character in its lowest byte, stored into the string at once.
std::string IntToStrPacked(std::int64_t value) {
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::uint64_t word = 0;
  std::string text(sizeof word, '\0');
  if (std::endian::native == std::endian::little && magnitude < 10'000'000) {
    std::size_t length = 0;
    do {
      word = (word << 8) | ('0' + magnitude % 10);
      magnitude /= 10;
      ++length;
    } while (magnitude != 0);
    if (negative) {
      word = (word << 8) | '-';
      ++length;
    }
    std::memcpy(text.data(), &word, sizeof word);
    text.erase(length);
  } else {
    text = std::to_string(value);
  }
  return text;
}

// What a tick compares: the start button's caption against its two texts, counters before
// and after a write, the date pattern of the record.
const std::array<std::pair<std::string, std::string>, 6> kTexts{{
    {"スタート", "一時停止"},
    {"スタート", "スタート"},
    {"100", "100"},
    {"1234", "1235"},
    {"mm/dd", "mm/dd"},
    {"0", "12"},
}};

// The state edits' and the distance's texts as the handlers read them back.
const std::array<std::string, 6> kCounters{"0", "7", "57", "100", "1234", "100000"};

void BM_SameText_InLineLoop(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [a, b] : kTexts) {
      benchmark::DoNotOptimize(SameBytesInLine(a, b));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_SameText_InLineLoop);

void BM_SameText_Plain(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [a, b] : kTexts) {
      benchmark::DoNotOptimize(a == b);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_SameText_Plain);

// The distance and the counters as they are written: 0 to 2999 and back round.
void BM_IntToStr_Packed(benchmark::State& state) {
  std::int64_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntToStrPacked(value));
    value = (value + 1) % 3000;
  }
}
BENCHMARK(BM_IntToStr_Packed);

// vcl::IntToStr itself: std::to_string.
void BM_IntToStr_Plain(benchmark::State& state) {
  std::int64_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vcl::IntToStr(value));
    value = (value + 1) % 3000;
  }
}
BENCHMARK(BM_IntToStr_Plain);

void BM_StrToInt(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : kCounters) {
      benchmark::DoNotOptimize(vcl::StrToInt(text));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCounters.size()));
}
BENCHMARK(BM_StrToInt);

// The whole rule, out of line, for every text.
void BM_StrToInt_Plain(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : kCounters) {
      benchmark::DoNotOptimize(vcl::detail::StrToIntChecked(text));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCounters.size()));
}
BENCHMARK(BM_StrToInt_Plain);

}  // namespace
