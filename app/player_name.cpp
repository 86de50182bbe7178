/*
 * Decodes UTF-8 strictly and judges a player's name with it. PlayerNameProblem walks the name
 * through DecodeUtf8, one character a step, tests each for being a control or format character,
 * and checks the count once the walk has reached the end, so an earlier fault in the text is
 * reported before a wrong length.
 */
#include "app/player_name.h"

#include <algorithm>
#include <array>

namespace veltora {

namespace {

// Unicode's general category Cc (controls) and Cf (format characters, the bidirectional
// controls among them), as of Unicode 15.
bool IsControlOrFormat(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    return true;
  }
  struct Range {
    char32_t first, last;
  };
  static constexpr std::array<Range, 21> kFormat = {{
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  }};
  // std::any_of, not the ranges one: the web build's standard library has no std::ranges::any_of.
  return std::any_of(kFormat.begin(), kFormat.end(),
                     [c](Range r) { return c >= r.first && c <= r.last; });
}

}  // namespace

// `at` must be below text.size(), as the lead byte is read before any check. It moves only on
// success; after a refusal it still points at the bad sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Leads C0 and C1 are left out: they could only begin overlong forms of ASCII.
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E3 81 82 gives 3, then 193, then 12354 (U+3042).
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // What the lead byte alone cannot rule out: E0 80 80 decodes to 0, below 0x800, and F4 90 80 80
  // to 0x110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return code;
}

std::optional<std::string> PlayerNameProblem(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < name.size(); ++characters) {
    const std::optional<char32_t> c = DecodeUtf8(name, at);
    if (!c) {
      return "the name is not valid UTF-8";
    }
    if (IsControlOrFormat(*c)) {
      return "the name holds a control or format character";
    }
  }
  // Characters are counted, not bytes: sixteen of three bytes each, 48 in all, pass. An empty name
  // skips the loop and is refused here.
  if (characters < 1 || characters > kMaxPlayerNameCharacters) {
    return "the name must be 1 to 16 characters";
  }
  return std::nullopt;
}

}  // namespace veltora
