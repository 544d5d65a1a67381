// Record names as a window title shows them: valid UTF-8 always, a character
// cut by the store's 24 bytes left out, any other stray byte as '?'.
#include "chart/record_names.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/shown.hpp"

namespace ornavel {
namespace {

TEST(RecordNames, ShownAsValidUtf8) {
  const std::string full_a(23, 'a');
  struct Case {
    std::string stored;
    std::string shown;
  };
  const Case cases[] = {
      {"238U", "238U"},
      {"", ""},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xe2\x82\xac" "5", "\xe2\x82\xac" "5"},          // three bytes
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},          // four bytes
      {"caf\xe9", "caf?"},                               // Latin-1
      {"\x80x", "?x"},                                   // a stray continuation byte
      {"\xc0\xaf", "??"},                                // an overlong form
      {"\xed\xa0\x80", "???"},                           // a surrogate
      {"\xf5\x80\x80\x80", "????"},                      // beyond U+10FFFF
      {"\xc3", "?"},                                     // cut short in a short name
      {full_a + "\xc3", full_a},                         // cut by the 24 bytes: left out
      {std::string(22, 'a') + "\xe2\x82", std::string(22, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_name(c.stored), c.shown) << testing::shown(c.stored);
}

TEST(RecordNames, StoresAtMost24BytesWithControlBytesAsQuestionMarks) {
  auto names = std::make_unique<RecordNames>();
  const std::string text = "a\x01" "b\x7f" "c" + std::string(30, 'z');
  names->store(7, as_bytes(text));
  EXPECT_EQ(names->name(7), "a?b?c" + std::string(19, 'z'));
  names->store(7, as_bytes("short"));
  EXPECT_EQ(names->name(7), "short");  // nothing of the longer one is left
  EXPECT_EQ(names->name(8), "");
}

TEST(RecordNames, KeepsTheOtherFieldsEachAtItsLengthAndMarksWhatWasCut) {
  auto names = std::make_unique<RecordNames>();
  const std::string modes = "B-=100;" + std::string(100, 'x');
  names->store_other(9, RecordNames::kModes, as_bytes(modes));
  names->store_other(9, RecordNames::kSpin, as_bytes("1/2+\x1b"));
  names->store_other(9, RecordNames::kYear, as_bytes("1932"), true);  // the reader saw more
  names->store(9, as_bytes("1n"));
  EXPECT_EQ(names->other(9, RecordNames::kModes), modes.substr(0, 96));
  EXPECT_TRUE(names->cut(9, RecordNames::kModes));
  EXPECT_EQ(names->field(9, 9), "1/2+?");
  EXPECT_FALSE(names->cut(9, RecordNames::kSpin));
  EXPECT_TRUE(names->cut(9, RecordNames::kYear));
  EXPECT_EQ(names->field(9, 1), "1n");
  EXPECT_FALSE(names->cut(9, RecordNames::kOthers));
  // Neighbouring fields and records are left alone, and a shorter text
  // leaves nothing of a longer one.
  EXPECT_EQ(names->field(9, 4), "");
  EXPECT_EQ(names->field(10, 8), "");
  names->store_other(9, RecordNames::kModes, as_bytes("A=100"));
  EXPECT_EQ(names->field(9, 8), "A=100");
  EXPECT_FALSE(names->cut(9, RecordNames::kModes));
  EXPECT_TRUE(names->cut(9, RecordNames::kYear));
  names->store(9, as_bytes(std::string(25, 'n')));
  EXPECT_TRUE(names->cut(9, RecordNames::kOthers));
}

TEST(RecordNames, ShownTextLeavesOutACharacterCutAtTheFullLength) {
  EXPECT_EQ(shown_text(std::string(15, 'a') + "\xc3", 16), std::string(15, 'a'));
  EXPECT_EQ(shown_text(std::string(14, 'a') + "\xc3", 16), std::string(14, 'a') + "?");
  EXPECT_EQ(shown_text("\xe2\x80\xa6", 16), "\xe2\x80\xa6");
}

}  // namespace
}  // namespace ornavel
