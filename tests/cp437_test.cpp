#include "platform/posix/cp437.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ornavel {
namespace {

using Codes = std::vector<std::optional<std::uint8_t>>;

struct Mapped {
  const char* utf8;
  int code;  // -1: no PC code
};

TEST(Cp437, SingleCharacters) {
  const Mapped cases[] = {
      {"A", 65},        {" ", 32},          {"~", 126},        {"\xC3\xA9", 130},  // é
      {"\xC3\xBC", 129},  // ü
      {"\xC2\xA3", 156},  // £
      {"\xC2\xBD", 171},  // ½
      {"\xE2\x94\x80", 196},  // ─
      {"\xCE\xB1", 224},  // α
      {"\xC3\x87", 128},  // Ç, the first code of the upper half
      {"\xC2\xA0", 255},  // no-break space, the last
      {"\xCE\xB2", 225},  // Greek beta shares the sharp s
      {"\xCE\xBC", 230},  // Greek mu shares the micro sign
      {"\xE6\xBC\xA2", -1},  // a CJK ideograph
      {"\xE2\x82\xAC", -1},  // the euro sign is not in the code page
      {"\xF0\x9F\x98\x80", -1},  // an emoji (four bytes)
      {"\t", -1},       {"\x7F", -1},       {"\x1B", -1},
  };
  for (const Mapped& c : cases) {
    SCOPED_TRACE(c.utf8);
    const Codes codes = cp437_codes(c.utf8);
    ASSERT_EQ(codes.size(), 1u);
    if (c.code < 0) {
      EXPECT_FALSE(codes[0].has_value());
    } else {
      EXPECT_EQ(codes[0], std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.code)));
    }
  }
}

TEST(Cp437, TextBecomesOneEntryPerCharacterInOrder) {
  const Codes codes = cp437_codes("a\xC3\xA9\xE6\xBC\xA2\xE2\x94\x80z");
  const Codes expected = {97, 130, std::nullopt, 196, 122};
  EXPECT_EQ(codes, expected);
  EXPECT_TRUE(cp437_codes("").empty());
}

// Each malformed sequence is followed by "a", which must come through intact.
TEST(Cp437, MalformedUtf8GivesNoCodeAndRecovers) {
  struct Malformed {
    std::string bytes;
    std::size_t characters;  // entries without a code before the "a"
  };
  const Malformed cases[] = {
      {"\x80", 1},                  // a lone continuation byte
      {"\xFF", 1},                  // never a lead byte
      {"\xC3", 1},                  // a two-byte lead cut short
      {"\xE2\x94", 1},              // a three-byte character cut short
      {"\xC0\xAF", 2},              // an overlong form of '/'
      {"\xE0\x80\xAF", 3},          // an overlong three-byte form
      {"\xED\xA0\x80", 3},          // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", 4},      // above U+10FFFF
      {"\xF0\x9F\x98", 1},          // a four-byte character cut short
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Codes codes = cp437_codes(c.bytes + "a");
    ASSERT_EQ(codes.size(), c.characters + 1);
    for (std::size_t i = 0; i < c.characters; ++i) EXPECT_FALSE(codes[i].has_value()) << i;
    EXPECT_EQ(codes.back(), std::optional<std::uint8_t>('a'));
  }
  // Cut short at the very end of the text: nothing read past it.
  EXPECT_EQ(cp437_codes("\xF0\x9F"), Codes{std::nullopt});
}

// The system's own converter is an independent account of the code page:
// every code 128..255 must come back from the character it names.
TEST(Cp437, EveryUpperCodeRoundTripsThroughTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter here";
  std::set<std::uint8_t> seen;
  for (int code = 128; code <= 255; ++code) {
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = out;
    std::size_t in_left = 1, out_left = sizeof out;
    const std::size_t converted = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    ASSERT_NE(converted, static_cast<std::size_t>(-1)) << code;
    const std::string utf8(out, out_ptr);
    const Codes codes = cp437_codes(utf8);
    ASSERT_EQ(codes.size(), 1u) << code;
    EXPECT_EQ(codes[0], std::optional<std::uint8_t>(static_cast<std::uint8_t>(code)));
    if (codes[0]) seen.insert(*codes[0]);
  }
  iconv_close(converter);
  EXPECT_EQ(seen.size(), 128u);
}

TEST(Cp437, PrintableAsciiIsItselfAndControlsHaveNoCode) {
  for (char32_t c = 0; c < 128; ++c) {
    const auto code = cp437_code(c);
    if (c >= 32 && c <= 126) {
      EXPECT_EQ(code, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c)));
    } else {
      EXPECT_FALSE(code.has_value()) << static_cast<int>(c);
    }
  }
}

}  // namespace
}  // namespace ornavel
