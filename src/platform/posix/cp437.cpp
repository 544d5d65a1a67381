#include "platform/posix/cp437.hpp"

#include <array>
#include <cstddef>

namespace ornavel {
namespace {

// The characters of PC codes 128..255, in code order.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// Characters that are usually written with one of the glyphs above although
// Unicode gives them code points of their own.
struct Alias {
  char32_t character;
  std::uint8_t code;
};
constexpr Alias kAliases[] = {
    {0x03B2, 225},  // Greek beta, drawn as the sharp s
    {0x03BC, 230},  // Greek mu, the same glyph as the micro sign
    {0x2126, 234},  // ohm sign, the same glyph as Greek capital omega
};

constexpr bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character at the front of `text`. Returns how many bytes it
// took; `character` is set only when they formed a well-formed sequence. A
// malformed sequence takes its longest valid-looking prefix (at least one byte).
std::size_t decode_one(std::string_view text, std::optional<char32_t>& character) {
  const auto lead = static_cast<unsigned char>(text[0]);
  character.reset();
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The range allowed for the second byte excludes overlong forms, UTF-16
  // surrogates and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return i;
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool fits = i == 1 ? (byte >= low && byte <= high) : continuation(byte);
    if (!fits) return i;
    value = (value << 6) | (byte & 0x3F);
  }
  character = value;
  return length;
}

}  // namespace

std::optional<std::uint8_t> cp437_code(char32_t character) {
  if (character >= 32 && character <= 126) return static_cast<std::uint8_t>(character);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == character) return static_cast<std::uint8_t>(128 + i);
  }
  for (const Alias& alias : kAliases) {
    if (alias.character == character) return alias.code;
  }
  return std::nullopt;
}

std::vector<std::optional<std::uint8_t>> cp437_codes(std::string_view utf8) {
  std::vector<std::optional<std::uint8_t>> codes;
  while (!utf8.empty()) {
    std::optional<char32_t> character;
    utf8.remove_prefix(decode_one(utf8, character));
    codes.push_back(character ? cp437_code(*character) : std::nullopt);
  }
  return codes;
}

}  // namespace ornavel
