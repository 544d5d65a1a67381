// Bytes from outside shown in messages and titles: a control byte never
// reaches the terminal or breaks a line, a title is always valid UTF-8, and a
// cut text never ends inside a character.
#include "chart/shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ornavel {
namespace {

TEST(ShownText, PrintableAndMaskedByWhatIsKept) {
  struct Case {
    std::string text;
    Keep keep;
    std::string printable;
    std::string masked;
  };
  const Case cases[] = {
      {"plain text, 1.5e9", Keep::kAllButControl, "plain text, 1.5e9", "plain text, 1.5e9"},
      {"a\nb\r\x1b[2J\x7f", Keep::kAllButControl, "a\\x0Ab\\x0D\\x1B[2J\\x7F", "a?b??[2J?"},
      {std::string("\0\x1f ~", 4), Keep::kAllButControl, "\\x00\\x1F ~", "?? ~"},
      {"caf\xc3\xa9", Keep::kAllButControl, "caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays
      {"caf\xc3\xa9", Keep::kPrintableAscii, "caf\\xC3\\xA9", "caf??"},
      {"s \x7f\t", Keep::kPrintableAscii, "s \\x7F\\x09", "s ??"},
      {"", Keep::kPrintableAscii, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printable);
    EXPECT_EQ(printable(c.text, c.keep), c.printable);
    EXPECT_EQ(masked(c.text, c.keep), c.masked);
  }
}

TEST(ShownText, QuotedCutsBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string shown;
  };
  const Case cases[] = {
      {"4.46x3e9", 40, "'4.46x3e9'"},
      {"abcdef", 6, "'abcdef'"},                       // exactly the limit: whole
      {"abcdefg", 6, "'abcdef...'"},
      {"abcd\xc3\xa9z", 5, "'abcd...'"},               // é would be cut: left out whole
      {"abcd\xc3\xa9z", 6, "'abcd\xc3\xa9...'"},
      {"\x01\x02\x03", 2, "'\\x01\\x02...'"},        // the limit counts bytes, not their escapes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(quoted(as_bytes(c.text), c.limit), c.shown);
  }
}

TEST(ShownText, ValidUtf8CutOnlyAtTheStoresLength) {
  EXPECT_EQ(valid_utf8("caf\xe9"), "caf?");
  EXPECT_EQ(valid_utf8("ab\xe2\x82"), "ab??");         // cut short, no store length: each byte '?'
  EXPECT_EQ(valid_utf8("ab\xe2\x82", 4), "ab");         // of exactly the store's length: left out
  EXPECT_EQ(valid_utf8("ab\xe2\x82", 5), "ab??");       // shorter than the store: not cut by it
  EXPECT_EQ(valid_utf8("\xe2\x82\xac" "5", 4), "\xe2\x82\xac" "5");
}

}  // namespace
}  // namespace ornavel
