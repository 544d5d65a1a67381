/*
 * Feeds raw bytes to a StdinKeyDecoder one at a time and compares the key events that come out.
 * The tables of cases go through decode(), which keeps only the resulting keys, while the last
 * test calls feed() directly to check what each single byte returns. The decoder carries state
 * between bytes, because a line feed right after a carriage return gives no key of its own.
 */
#include "platform/posix/stdin_key_decoder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ornavel {
namespace {

constexpr KeyEvent kEnter = KeyEvent::of(KeyKind::kEnter);
constexpr KeyEvent kBackspace = KeyEvent::of(KeyKind::kBackspace);
constexpr KeyEvent kBell = KeyEvent::of(KeyKind::kOther);

// Each call starts with a new decoder, so no carriage return is remembered from an earlier case.
// Bytes that yield no key leave no trace in the result.
std::vector<KeyEvent> decode(const std::string& bytes) {
  StdinKeyDecoder decoder;
  std::vector<KeyEvent> keys;
  for (const char byte : bytes) {
    if (const auto key = decoder.feed(static_cast<std::uint8_t>(byte))) keys.push_back(*key);
  }
  return keys;
}

struct ByteCase {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class StdinKeyDecoderTest : public testing::TestWithParam<ByteCase> {};

TEST_P(StdinKeyDecoderTest, DecodesBytes) {
  EXPECT_EQ(decode(GetParam().bytes), GetParam().keys);
}

const auto c = KeyEvent::character;

// Only a line feed directly after a carriage return is absorbed. In CR LF LF the first LF vanishes
// and the second is an Enter; in CR x LF the x comes between, so the LF counts.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, StdinKeyDecoderTest,
    testing::Values(
        ByteCase{"CrLfIsOneEnter", "ab\r\n", {c('a'), c('b'), kEnter}},
        ByteCase{"LoneLfIsEnter", "a\n", {c('a'), kEnter}},
        ByteCase{"LoneCrIsEnter", "a\rb", {c('a'), kEnter, c('b')}},
        ByteCase{"TwoLfAreTwoEnters", "\n\n", {kEnter, kEnter}},
        ByteCase{"LfCrAreTwoEnters", "\n\r", {kEnter, kEnter}},
        ByteCase{"CrCrLfAreTwoEnters", "\r\r\n", {kEnter, kEnter}},
        ByteCase{"CrLfLfAreTwoEnters", "\r\n\n", {kEnter, kEnter}},
        ByteCase{"LfAfterOtherByteAfterCrCounts", "\rx\n", {kEnter, c('x'), kEnter}},
        ByteCase{"LfAfterCtrlCAfterCrCounts", std::string("\r\x03\n"),
                 {kEnter, KeyEvent::of(KeyKind::kCtrlC), kEnter}}),
    [](const auto& info) { return std::string(info.param.name); });

// The NUL case builds its string by length, since a literal converted from a C string would end at
// the zero byte and feed nothing.
INSTANTIATE_TEST_SUITE_P(
    Codes, StdinKeyDecoderTest,
    testing::Values(
        ByteCase{"BackspaceAndDelete", "\x08\x7f", {kBackspace, kBackspace}},
        ByteCase{"CtrlC", "\x03", {KeyEvent::of(KeyKind::kCtrlC)}},
        ByteCase{"Tab", "\t", {KeyEvent::of(KeyKind::kTab)}},
        ByteCase{"Escape", "\x1b", {KeyEvent::of(KeyKind::kEscape)}},
        ByteCase{"Nul", std::string(1, '\0'), {kBell}},
        ByteCase{"OtherControlBytes", "\x01\x07\x0b\x0c\x1a\x1f", {kBell, kBell, kBell, kBell, kBell, kBell}},
        ByteCase{"PrintableEdges", " ~", {c(' '), c('~')}},
        ByteCase{"HighCodes", "\x80\xe1\xff", {c(0x80), c(0xe1), c(0xff)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks timing, which decode() cannot show: Enter must come from the CR itself, before the next
// byte is known.
TEST(StdinKeyDecoder, CarriageReturnGivesEnterWithoutWaiting) {
  StdinKeyDecoder decoder;
  EXPECT_EQ(decoder.feed('\r'), kEnter);
  EXPECT_EQ(decoder.feed('\n'), std::nullopt);
  EXPECT_EQ(decoder.feed('\n'), kEnter);  // a second LF is a line of its own
}

}  // namespace
}  // namespace ornavel
