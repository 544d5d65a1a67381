/*
 * Feeds scripted keys to the line editor and the answer reader, and judges the result by reading
 * pixels back from a ChartScreen. Scripts built by keys() go either straight into LineEditor::feed
 * through feed_all, or through FakeKeyboard into read_answer_line, which can also end by an
 * exception. prompt_screen has to run before an editor is made, because the editor starts at the
 * text cursor and shows its input cursor on construction. The cell readers compare with the same
 * text colour that prompt_screen sets, and the chart pixels it plots reveal how far the window has
 * scrolled.
 */
#include "screen/answer_line.hpp"
#include "screen/font.hpp"
#include "screen/line_editor.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "runctl/error.hpp"
#include "runctl/trap.hpp"

namespace ornavel {
namespace {

// Drawing and reading back must agree on this colour. Exclusive-or with it turns a text pixel into
// 63 ^ 63 = 0 and the background into 0 ^ 63 = 63, so a cell under the input cursor shows as its
// own negative.
constexpr std::uint8_t kText = 63;
// Text rows and columns count from 1, so row 21 begins at pixel row 160.
constexpr int kPromptRow = 21;

// ---------------------------------------------------------------------------
// Key sequences: text pieces are typed character by character, KeyKinds are
// single keys.

struct Piece {
  // The constructors are implicit so that one braced list can mix text, key kinds and events, as
  // in keys({"abc", kLeft, "X"}).
  Piece(const char* text) : text(text) {}  // NOLINT: implicit on purpose
  Piece(std::string text) : text(std::move(text)) {}  // NOLINT
  Piece(KeyKind kind) : kind(kind), is_key(true) {}  // NOLINT
  Piece(KeyEvent event) : event(event), is_event(true) {}  // NOLINT
  std::string text;
  KeyKind kind = KeyKind::kOther;
  KeyEvent event{};
  // With both flags false the piece is text. Each constructor sets at most one of them, so the
  // order in which keys() tests them does not matter.
  bool is_key = false;
  bool is_event = false;
};

std::vector<KeyEvent> keys(std::initializer_list<Piece> pieces) {
  std::vector<KeyEvent> out;
  for (const Piece& p : pieces) {
    if (p.is_key) {
      out.push_back(KeyEvent::of(p.kind));
    } else if (p.is_event) {
      out.push_back(p.event);
    } else {
      // The cast comes first so that a char above 127 becomes its code and not a negative number.
      for (const char c : p.text) out.push_back(KeyEvent::character(static_cast<std::uint8_t>(c)));
    }
  }
  return out;
}

// Letters that tell the rows of a long line apart.
std::string letters(std::size_t n) {
  // The alphabet repeats after 26 letters while a row holds 40, so rows begin differently: a, o,
  // c, q for the first four. A row drawn in the wrong place therefore shows.
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

constexpr KeyKind kEnter = KeyKind::kEnter;
constexpr KeyKind kBs = KeyKind::kBackspace;
constexpr KeyKind kLeft = KeyKind::kLeft;
constexpr KeyKind kRight = KeyKind::kRight;
constexpr KeyKind kHome = KeyKind::kHome;
constexpr KeyKind kEnd = KeyKind::kEnd;
constexpr KeyKind kIns = KeyKind::kInsert;
constexpr KeyKind kDel = KeyKind::kDelete;
constexpr KeyKind kEsc = KeyKind::kEscape;
constexpr KeyKind kTab = KeyKind::kTab;
constexpr KeyKind kOther = KeyKind::kOther;
constexpr KeyKind kCtrlC = KeyKind::kCtrlC;

// A keyboard that hands out its keys, then the end of input. It notes where
// the text cursor stood each time a key was waited for.
class FakeKeyboard final : public Keyboard {
 public:
  // Only a reference to the screen is kept, so the screen must outlive the keyboard.
  FakeKeyboard(const ChartScreen& screen, std::vector<KeyEvent> script)
      : screen_(screen), keys_(script.begin(), script.end()) {}

  KeyEvent wait_key() override {
    // Noted before the key is taken, so waits[i] is where the cursor stood when key i of the
    // script was asked for, after the keys before it had been handled.
    waits.push_back({screen_.cursor_row(), screen_.cursor_column()});
    // An exhausted script keeps answering with the end of input instead of blocking, so a reader
    // that asks for too many keys ends with an error and the test does not hang.
    if (keys_.empty()) return KeyEvent::of(KeyKind::kEndOfInput);
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // Drops the rest of the script, as type-ahead would be dropped; keys_left() is 0 afterwards.
  void flush() override {
    ++flushes;
    keys_.clear();
  }
  void wait_any_key() override {}
  void bell() override { ++bells; }

  std::size_t keys_left() const { return keys_.size(); }

  struct Spot {
    int row, column;
    friend bool operator==(const Spot&, const Spot&) = default;
  };
  std::vector<Spot> waits;
  int flushes = 0;
  int bells = 0;

 private:
  const ChartScreen& screen_;
  std::deque<KeyEvent> keys_;
};

// ---------------------------------------------------------------------------
// Reading the screen back.

// True when the cell shows `code` in `colour` on colour 0, every pixel of it;
// with `inverted`, the same exclusive-or'ed with the text colour.
bool cell_shows(const ChartScreen& s, int row, int column, std::uint8_t code, bool inverted = false) {
  // Row 21, column 2 covers x 8 to 15 and y 160 to 167. All 64 pixels must match, so a chart pixel
  // left in a cell makes it unlike any character.
  const auto& rows = glyph(code);
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      std::uint8_t want = ((rows[dy] >> (7 - dx)) & 1) ? kText : 0;
      if (inverted) want ^= kText;
      if (s.pixel((column - 1) * 8 + dx, (row - 1) * 8 + dy) != want) return false;
    }
  }
  return true;
}

// The printable character a cell shows, shown plain or under the input cursor;
// '?' for anything else.
char cell_char(const ChartScreen& s, int row, int column) {
  // The first match wins, and a blank cell reads as a space. Plain and inverted forms of text
  // glyphs cannot be confused: their right column is dark when plain and lit when inverted. The
  // cursor's presence is hidden here on purpose of the text checks; inverted_cells tells where it
  // is.
  for (int code = 32; code <= 126; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (cell_shows(s, row, column, c) || cell_shows(s, row, column, c, true)) return static_cast<char>(c);
  }
  return '?';
}

// Both ends of the column range are included, so the defaults read the whole 40-column row.
std::string row_text(const ChartScreen& s, int row, int first = 1, int last = 40) {
  std::string text;
  for (int column = first; column <= last; ++column) text.push_back(cell_char(s, row, column));
  return text;
}

// Columns 1-30: clear of the chart pixel that the prompt screen puts on row 24.
std::string left_text(const ChartScreen& s, int row) { return row_text(s, row, 1, 30); }

std::string padded(std::string text, std::size_t width = 40) {
  // Resizing also cuts text longer than the width, so expected text has to fit in it.
  text.resize(width, ' ');
  return text;
}

struct Cell {
  int row, column;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Every cell that shows a character under the input cursor.
std::vector<Cell> inverted_cells(const ChartScreen& s) {
  std::vector<Cell> found;
  for (int row = 1; row <= ChartScreen::kRows; ++row) {
    for (int column = 1; column <= ChartScreen::kColumns; ++column) {
      // Each cell is reported once at most, and cells come in reading order, which the comparisons
      // with a vector depend on. Only characters 32 to 126 are tried.
      for (int code = 32; code <= 126; ++code) {
        if (cell_shows(s, row, column, static_cast<std::uint8_t>(code), true)) {
          found.push_back({row, column});
          break;
        }
      }
    }
  }
  return found;
}

std::vector<std::uint8_t> snapshot(const ChartScreen& s) {
  // Copies the pixels, so the picture taken stays as it was while the screen is drawn on.
  return {s.pixels(), s.pixels() + ChartScreen::kWidth * ChartScreen::kHeight};
}

// ---------------------------------------------------------------------------
// Screens.

constexpr int kChartX = 100, kChartY = 50;    // a chart pixel above the prompt
// Pixel row 185 is in text row 185 / 8 + 1 = 24 and x = 300 in column 300 / 8 + 1 = 38, outside
// the columns left_text reads.
constexpr int kLowX = 300, kLowY = 185;       // one on text row 24
constexpr std::uint8_t kChartColour = 20;
const char* const kTitle[4] = {" Ornavel", " By the chart makers", "        Version 1.8",
                               "   Press ENTER to exit..."};

// The chart screen as the exit prompt finds it: title block, two chart
// pixels, text cursor at row 21, column 1.
ChartScreen& prompt_screen(ChartScreen& s) {
  s.enter_chart_mode();
  s.set_text_colour(kText);
  for (int r = 1; r <= 4; ++r) {
    s.place_cursor(static_cast<std::int16_t>(r), 10);
    s.write_text_line(kTitle[r - 1]);
  }
  s.plot_point(kChartX, kChartY, kChartColour);
  s.plot_point(kLowX, kLowY, kChartColour);
  // Comes last, so that the title lines written above cannot decide where the editor starts.
  s.place_cursor(kPromptRow, 1);
  return s;
}

// How many text rows the window scrolled, told by the chart pixel's new place.
int scrolled_rows(const ChartScreen& s) {
  // One scrolled text row lifts the picture by 8 pixels, so the pixel is looked for at y = 50, 42,
  // 34 and so on down to 2. That allows for up to six rows; -1 means it was found at none of these
  // places.
  for (int k = 0; k * 8 <= kChartY; ++k) {
    if (s.pixel(kChartX, kChartY - 8 * k) == kChartColour) return k;
  }
  return -1;
}

struct Fed {
  LineEditor::Status status = LineEditor::Status::kMore;
  int bells = 0;
};

// The returned status is that of the last key alone, while the bells are added up over the whole
// script. Feeding does not stop at kDone, so ENTER belongs at the end of a script.
Fed feed_all(LineEditor& editor, const std::vector<KeyEvent>& script) {
  Fed fed;
  for (const KeyEvent& key : script) {
    // A fresh flag for each key keeps one ring from being counted again for the next key.
    bool bell = false;
    fed.status = editor.feed(key, bell);
    fed.bells += bell;
  }
  return fed;
}

// ===========================================================================
// One-item check

struct CheckCase {
  const char* line;
  bool passes;
  // Compared only when the line passes; for refused lines the empty string is a filler.
  const char* item;
};

// Googletest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case, so it must stay in the same namespace as the type.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << '[' << c.line << ']'; }

class OneItemCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(OneItemCheck, AcceptsExactlyOneTextItem) {
  const CheckCase& c = GetParam();
  // A value no case expects, so that a passing check which forgets to write the item fails even
  // where the item should be empty.
  std::string item = "(untouched)";
  EXPECT_EQ(one_item_check(c.line, item), c.passes) << '[' << c.line << ']';
  if (c.passes) {
    EXPECT_EQ(item, c.item) << '[' << c.line << ']';
  }
}

// Unquoted items lose the blanks around them but keep those inside. Quoted items keep all their
// blanks and may hold commas, and only blanks may follow the closing quote, so a doubled quote is
// refused and not read as an escape. Without a closing quote the item runs to the end of the line,
// trailing blanks included.
INSTANTIATE_TEST_SUITE_P(
    Lines, OneItemCheck,
    testing::Values(
        CheckCase{"", true, ""}, CheckCase{"    ", true, ""},
        CheckCase{"abc", true, "abc"}, CheckCase{"   abc  def  ", true, "abc  def"},
        CheckCase{"abc, def", false, ""}, CheckCase{",", false, ""},
        CheckCase{"abc,", false, ""}, CheckCase{"  ,abc", false, ""},
        CheckCase{"\"a,b\"", true, "a,b"}, CheckCase{"  \" a, b \"   ", true, " a, b "},
        CheckCase{"\"a\" b", false, ""}, CheckCase{"\"a\",", false, ""},
        CheckCase{"\"a\"b", false, ""}, CheckCase{"\"a\"\"b\"", false, ""},
        CheckCase{"\"a,b", true, "a,b"}, CheckCase{"\"", true, ""},
        CheckCase{"\"\"", true, ""}, CheckCase{"\"abc  ", true, "abc  "},
        // A quote inside an unquoted item is an ordinary character.
        CheckCase{"ab\"c", true, "ab\"c"}, CheckCase{"ab\"c,d\"", false, ""}));

// ===========================================================================
// The editor's keys, with the line as drawn on row 21 checked too.

struct EditCase {
  // Becomes the end of the test's name, so it must be unique and free of spaces.
  const char* name;
  std::vector<KeyEvent> script;
  std::string line;
  // An index into the line, counted from 0; the column on the screen is one more.
  std::size_t position;
  bool insert = false;
  int bells = 0;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditorKeys : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditorKeys, EditsAndRedrawsTheLine) {
  const EditCase& c = GetParam();
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  const Fed fed = feed_all(editor, c.script);

  // No script in this suite holds ENTER, so the editor must still be waiting for keys.
  EXPECT_EQ(fed.status, LineEditor::Status::kMore);
  EXPECT_EQ(editor.line(), c.line);
  EXPECT_EQ(editor.position(), c.position);
  EXPECT_EQ(editor.insert_mode(), c.insert);
  EXPECT_EQ(fed.bells, c.bells);
  // Shortened lines leave blank cells, not stale characters.
  EXPECT_EQ(row_text(screen, kPromptRow), padded(c.line));
  // Holds only while the line stays on its first row, so the cases must stay shorter than 40
  // characters.
  const int column = static_cast<int>(c.position) + 1;
  EXPECT_EQ(screen.cursor_row(), kPromptRow);
  EXPECT_EQ(screen.cursor_column(), column);
  // Exactly one cell may be inverted: a second one would mean the input cursor was not taken away
  // from its former place.
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{kPromptRow, column}}));
}

// Tab goes to the next multiple of 8 by putting in spaces under the current mode. From position 2
// it writes six; from position 8, already a stop, a full eight. In TabOverwrites it starts at
// position 1 and replaces b to h with seven spaces, leaving i and j in place; in TabInserts it
// pushes the line to the right instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorKeys,
    testing::Values(
        EditCase{"Typing", keys({"abc"}), "abc", 3},
        EditCase{"OverwriteInTheMiddle", keys({"abc", kLeft, kLeft, "X"}), "aXc", 2},
        EditCase{"OverwriteThenExtend", keys({"abc", kLeft, "XYZ"}), "abXYZ", 5},
        EditCase{"InsertAtStart", keys({"abc", kHome, kIns, "XY"}), "XYabc", 2, true},
        EditCase{"InsTogglesBack", keys({"abc", kIns, kIns, kHome, "X"}), "Xbc", 1},
        EditCase{"BackspaceAtEnd", keys({"abc", kBs, kBs}), "a", 1},
        EditCase{"BackspaceInTheMiddle", keys({"abcdef", kLeft, kLeft, kBs}), "abcef", 3},
        EditCase{"BackspaceAtStartDoesNothing", keys({"ab", kHome, kBs}), "ab", 0},
        EditCase{"DeleteAtPosition", keys({"abcdef", kHome, kDel, kDel}), "cdef", 0},
        EditCase{"DeleteAtEndDoesNothing", keys({"abc", kDel}), "abc", 3},
        EditCase{"EscapeClears", keys({"abcdef", kLeft, kEsc}), "", 0},
        EditCase{"TypingAfterEscape", keys({"abcdef", kEsc, "d"}), "d", 1},
        EditCase{"HomeAndEnd", keys({"abc", kHome, kEnd, "d"}), "abcd", 4},
        EditCase{"LeftAndRightStopAtTheEnds",
                 keys({"ab", kLeft, kLeft, kLeft, kRight, kRight, kRight, "c"}), "abc", 3},
        EditCase{"TabToColumnEight", keys({"ab", kTab}), "ab      ", 8},
        EditCase{"TabFromAStop", keys({"abcdefgh", kTab, "x"}), "abcdefgh        x", 17},
        EditCase{"TabOverwrites", keys({"abcdefghij", kHome, kRight, kTab}), "a       ij", 8},
        EditCase{"TabInserts", keys({"abc", kHome, kIns, kTab}), "        abc", 8, true},
        EditCase{"OtherKeyRings", keys({"a", kOther, "b"}), "ab", 2, false, 1},
        EditCase{"ControlCharacterRings", keys({"a", KeyEvent::character(7)}), "a", 1, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Codes above 126 are characters too, drawn with their own glyphs.
TEST(LineEditor, HighCharactersAreTaken) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  // Codes 200 and 255 are the bytes \xc8 and \xff of the expected line. They lie outside what
  // cell_char can name, so the cells are compared with their glyphs directly.
  const Fed fed = feed_all(editor, keys({KeyEvent::character(200), KeyEvent::character(255), kEnter}));
  EXPECT_EQ(fed.bells, 0);
  EXPECT_EQ(editor.line(), "\xc8\xff");
  EXPECT_TRUE(cell_shows(screen, kPromptRow, 1, 200));
  EXPECT_TRUE(cell_shows(screen, kPromptRow, 2, 255));
}

// ===========================================================================
// Input cursor

TEST(LineEditor, InputCursorIsAnExclusiveOrShownWhileWaiting) {
  ChartScreen screen;
  prompt_screen(screen);
  screen.plot_point(3, 163, kChartColour);  // a chart pixel under the prompt's first cell
  // Taken before the editor exists, since constructing it already draws the input cursor.
  const auto before = snapshot(screen);

  LineEditor editor(screen);
  // 20 ^ 63 = 43: the chart pixel is changed, not covered, which is what allows it to come back.
  EXPECT_EQ(screen.pixel(3, 163), kChartColour ^ kText);
  EXPECT_EQ(screen.pixel(0, 160), kText);
  EXPECT_EQ(screen.pixel(7, 167), kText);
  EXPECT_EQ(screen.pixel(8, 160), 0);  // only the one cell

  // Starts as true so that the check after feed proves that feed clears the flag for a key that
  // does not ring.
  bool bell = true;
  EXPECT_EQ(editor.feed(KeyEvent::of(kLeft), bell), LineEditor::Status::kMore);
  EXPECT_FALSE(bell);
  // Hiding and showing must come in pairs. One exclusive-or too many would leave the plain 20
  // here.
  EXPECT_EQ(screen.pixel(3, 163), kChartColour ^ kText);  // hidden and shown again

  EXPECT_EQ(editor.feed(KeyEvent::of(kEnter), bell), LineEditor::Status::kDone);
  EXPECT_EQ(snapshot(screen), before);  // gone, the chart pixel as it was
}

TEST(LineEditor, InputCursorFollowsTheEditingPositionAndLeavesAtEnter) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  feed_all(editor, keys({"abc"}));
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{kPromptRow, 4}}));
  feed_all(editor, keys({kLeft, kLeft}));
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{kPromptRow, 2}}));
  // The cell keeps its character under the cursor, drawn as the negative of b.
  EXPECT_TRUE(cell_shows(screen, kPromptRow, 2, 'b', true));

  EXPECT_EQ(feed_all(editor, keys({kEnter})).status, LineEditor::Status::kDone);
  EXPECT_TRUE(inverted_cells(screen).empty());
  EXPECT_EQ(row_text(screen, kPromptRow), padded("abc"));
  // ENTER leaves the text cursor at the editing position, not after the line.
  EXPECT_EQ(screen.cursor_row(), kPromptRow);
  // Two Left presses from position 3 lead to position 1, which is column 2.
  EXPECT_EQ(screen.cursor_column(), 2);
  EXPECT_FALSE(screen.wrap_pending());
}

// ===========================================================================
// Wrapping and scrolling

TEST(LineEditor, WrapsFromColumnFortyToTheNextRow) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  // Forty letters fill row 21 and five go to row 22, so the next one would go to column 6.
  const std::string text = letters(45);
  feed_all(editor, keys({text}));
  EXPECT_EQ(row_text(screen, kPromptRow), text.substr(0, 40));
  EXPECT_EQ(row_text(screen, kPromptRow + 1), padded(text.substr(40)));
  EXPECT_EQ(screen.cursor_row(), kPromptRow + 1);
  EXPECT_EQ(screen.cursor_column(), 6);
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{kPromptRow + 1, 6}}));

  // On the first character of the second row the cursor is on that cell.
  feed_all(editor, keys({kHome}));
  // Forty steps from the start reach index 40, the first character of the second row. A character
  // stands there, so the cursor goes to its cell and no wrap is pending.
  for (int i = 0; i < 40; ++i) feed_all(editor, keys({kRight}));
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{kPromptRow + 1, 1}}));
  EXPECT_FALSE(screen.wrap_pending());
  EXPECT_EQ(scrolled_rows(screen), 0);
}

TEST(LineEditor, LineEndingInColumnFortyKeepsTheCursorThereWithWrapPending) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  const std::string text = letters(41);
  // Removing the 41st letter puts the editing position right after a full row. The cursor then
  // goes back to column 40 with the wrap pending instead of staying in column 1 of the next row.
  feed_all(editor, keys({text, kBs}));
  EXPECT_EQ(row_text(screen, kPromptRow), text.substr(0, 40));
  EXPECT_EQ(row_text(screen, kPromptRow + 1), padded(""));  // the 41st is blanked
  EXPECT_EQ(screen.cursor_row(), kPromptRow);
  EXPECT_EQ(screen.cursor_column(), 40);
  EXPECT_TRUE(screen.wrap_pending());
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{kPromptRow, 40}}));

  feed_all(editor, keys({"Z"}));  // the pending wrap puts it on the next row
  EXPECT_EQ(row_text(screen, kPromptRow + 1, 1, 1), "Z");
  EXPECT_EQ(editor.line(), text.substr(0, 40) + "Z");
}

struct LongLineCase {
  std::size_t length;
  // Text rows by which the window has moved up once the line is typed.
  int scrolls;
  int last_row, last_column;  // text cursor after the line
  bool wrap_pending;
};

void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.length << " characters"; }

class LongLine : public testing::TestWithParam<LongLineCase> {};

// Rows 21-24 hold 160 characters; the 161st makes the new line that scrolls.
TEST_P(LongLine, ScrollsOnlyWhenTheLineOutgrowsRowTwentyFour) {
  const LongLineCase& c = GetParam();
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  const std::string text = letters(c.length);
  feed_all(editor, keys({text}));

  EXPECT_EQ(scrolled_rows(screen), c.scrolls);
  // The whole line moves up with the window: after three scrolls its first row is 21 - 3 = 18.
  const int first_row = kPromptRow - c.scrolls;
  for (std::size_t i = 0; i < text.size(); i += 40) {
    const int row = first_row + static_cast<int>(i / 40);
    EXPECT_EQ(row_text(screen, row), padded(text.substr(i, 40))) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row(), c.last_row);
  EXPECT_EQ(screen.cursor_column(), c.last_column);
  EXPECT_EQ(screen.wrap_pending(), c.wrap_pending);
  // The title scrolls too. Row 4 ends on row 1 after three scrolls, the most that a 255-character
  // line causes; the text is 25 characters wide, in columns 10 to 34.
  EXPECT_EQ(row_text(screen, 4 - c.scrolls, 10, 34), padded(kTitle[3], 25)) << "title row 4";
}

// The window scrolls when a character needs a new row, not when the last cell is filled: 160
// characters leave the wrap pending, and the 161st scrolls. 255 characters take seven rows, six
// full ones and 15 characters, so three rows scroll and the cursor stands in column 16 of row 24.
INSTANTIATE_TEST_SUITE_P(Lengths, LongLine,
                         testing::Values(LongLineCase{159, 0, 24, 40, false},
                                         LongLineCase{160, 0, 24, 40, true},
                                         LongLineCase{161, 1, 24, 2, false},
                                         LongLineCase{200, 1, 24, 40, true},
                                         LongLineCase{255, 3, 24, 16, false}),
                         [](const auto& info) { return "Chars" + std::to_string(info.param.length); });

TEST(LineEditor, EditingAfterAScrollDrawsWhereTheLineMovedTo) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  const std::string text = letters(160);
  // 160 letters just fit without scrolling. The inserted X makes 161, so the line now starts on
  // row 20 and its last letter, index 159, is alone on row 24.
  feed_all(editor, keys({text, kHome, kIns, "X"}));  // the insert pushes one character onto row 25
  EXPECT_EQ(scrolled_rows(screen), 1);
  EXPECT_EQ(row_text(screen, 20), "X" + text.substr(0, 39));
  EXPECT_EQ(row_text(screen, 24), padded(text.substr(159)));
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{20, 2}}));

  // Deleting the X brings the line back to 160 characters on rows 20 to 23. The window does not
  // scroll back, and row 24 must be blanked.
  feed_all(editor, keys({kLeft, kDel}));
  EXPECT_EQ(scrolled_rows(screen), 1);
  EXPECT_EQ(row_text(screen, 20), text.substr(0, 40));
  EXPECT_EQ(row_text(screen, 23), text.substr(120, 40));
  EXPECT_EQ(row_text(screen, 24), padded(""));
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{20, 1}}));

  // The cleared line keeps its scrolled starting place, so the cursor goes to row 20 and not to
  // the prompt's row 21.
  feed_all(editor, keys({kEsc}));
  for (int row = 20; row <= 24; ++row) EXPECT_EQ(row_text(screen, row), padded("")) << row;
  EXPECT_EQ(inverted_cells(screen), (std::vector<Cell>{{20, 1}}));
}

// ===========================================================================
// Full line

TEST(LineEditor, TheTwoHundredFiftySixthCharacterIsRefused) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  const std::string text = letters(255);
  EXPECT_EQ(feed_all(editor, keys({text})).bells, 0);
  EXPECT_EQ(feed_all(editor, keys({"x"})).bells, 1);
  // A Tab that has no room at all rings once and adds nothing.
  EXPECT_EQ(feed_all(editor, keys({kTab})).bells, 1);
  EXPECT_EQ(editor.line(), text);
  EXPECT_EQ(scrolled_rows(screen), 3);

  EXPECT_EQ(feed_all(editor, keys({kBs})).bells, 0);
  EXPECT_EQ(editor.line(), text.substr(0, 254));
  // Row 24 begins with index 240, so the last of 254 characters, index 253, is in column 14.
  // Column 15, where the removed letter stood, must be blank again.
  EXPECT_EQ(row_text(screen, 24, 14, 16), text.substr(253, 1) + "  ");
  EXPECT_EQ(feed_all(editor, keys({"y"})).bells, 0);
  EXPECT_EQ(editor.line(), text.substr(0, 254) + "y");

  // Replacing keeps the length and is taken; inserting is not.
  EXPECT_EQ(feed_all(editor, keys({kHome, "Q"})).bells, 0);
  EXPECT_EQ(feed_all(editor, keys({kIns, "R"})).bells, 1);
  EXPECT_EQ(editor.line(), "Q" + text.substr(1, 253) + "y");
  EXPECT_EQ(row_text(screen, 18, 1, 2), "Qb");
}

TEST(LineEditor, TabStopsAtAFullLine) {
  ChartScreen screen;
  prompt_screen(screen);
  LineEditor editor(screen);
  const std::string text = letters(250);
  // The next stop after 250 is 256, six spaces away. Five fit up to the limit of 255, and the
  // sixth rings, once for the whole Tab.
  EXPECT_EQ(feed_all(editor, keys({text, kTab})).bells, 1);
  EXPECT_EQ(editor.line(), text + "     ");
}

// ===========================================================================
// Read answer line

struct Outcome {
  std::string answer;
  bool broke = false;
  // 0 stands for no error raised; a break is told by broke, and an accepted line by its answer.
  ErrorNumber error = 0;
};

// Turns the ways a read can end into values that can be compared. QuitRequest is not caught here
// and passes through to the caller.
Outcome read(ChartScreen& screen, FakeKeyboard& keyboard) {
  Outcome run;
  try {
    run.answer = read_answer_line(screen, keyboard);
  } catch (const BreakRequest&) {
    run.broke = true;
  } catch (const RaisedError& e) {
    run.error = e.number();
  }
  return run;
}

TEST(ReadAnswerLine, EmptyEnterIsAcceptedAtOnce) {
  ChartScreen screen;
  prompt_screen(screen);
  const auto before = snapshot(screen);
  FakeKeyboard keyboard(screen, keys({kEnter, "left over"}));
  const Outcome run = read(screen, keyboard);
  EXPECT_EQ(run.answer, "");
  EXPECT_EQ(run.error, 0);
  EXPECT_EQ(screen.cursor_row(), 22);
  EXPECT_EQ(screen.cursor_column(), 1);
  // ENTER on an empty line takes the input cursor away and draws nothing else, so the picture is
  // the one from before the read.
  EXPECT_EQ(snapshot(screen), before);
  // The nine characters of "left over" stay queued: an accepted answer does not flush the
  // keyboard.
  EXPECT_EQ(keyboard.keys_left(), 9u);
  EXPECT_EQ(keyboard.waits, (std::vector<FakeKeyboard::Spot>{{21, 1}}));
}

TEST(ReadAnswerLine, AFortyCharacterAnswerEndsOnTheNextRow) {
  ChartScreen screen;
  prompt_screen(screen);
  // The 40th letter leaves the wrap pending on row 21. ENTER must not carry out that wrap and then
  // add a new line as well, or the cursor would end on row 23.
  FakeKeyboard keyboard(screen, keys({letters(40), kEnter}));
  EXPECT_EQ(read(screen, keyboard).answer, letters(40));
  EXPECT_EQ(screen.cursor_row(), 22);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// The new line after ENTER starts from the row the text cursor stood on, which
// inside a wrapped answer is not the answer's last row.
struct EnterRowCase {
  std::size_t length;  // letters typed from row 21
  int rights;          // Right presses after Home; -1: no Home, ENTER at the end
  int next_row;        // where the text cursor stands after the answer
};

class EnterInAWrappedAnswer : public testing::TestWithParam<EnterRowCase> {};

TEST_P(EnterInAWrappedAnswer, NewLineStartsFromTheTextCursorsRow) {
  const EnterRowCase& c = GetParam();
  ChartScreen screen;
  prompt_screen(screen);
  std::vector<KeyEvent> script = keys({letters(c.length)});
  if (c.rights >= 0) {
    script.push_back(KeyEvent::of(kHome));
    // Adds as many copies of the Right key as the case asks for; with 0 the cursor stays on the
    // first character.
    script.insert(script.end(), static_cast<std::size_t>(c.rights), KeyEvent::of(kRight));
  }
  script.push_back(KeyEvent::of(kEnter));
  FakeKeyboard keyboard(screen, script);
  EXPECT_EQ(read(screen, keyboard).answer, letters(c.length));
  EXPECT_EQ(screen.cursor_row(), c.next_row);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(scrolled_rows(screen), 0);
  // The new line may land on a row that holds part of the answer, and must not clear it. With 45
  // letters and ENTER on row 21, the cursor stands on row 22 above five letters that stay.
  EXPECT_EQ(row_text(screen, 22), padded(letters(c.length).substr(40, 40)));  // left as typed
}

// The row comes from the editing position divided by 40: position 39 is still on row 21, position
// 40 on row 22, and position 85 on row 23, so the answer is left on row 24.
INSTANTIATE_TEST_SUITE_P(Spots, EnterInAWrappedAnswer,
                         testing::Values(EnterRowCase{45, 0, 22},    // on the first row
                                         EnterRowCase{45, 39, 22},   // its last cell
                                         EnterRowCase{45, 40, 23},   // first cell of the second
                                         EnterRowCase{45, -1, 23},   // at the end
                                         EnterRowCase{80, -1, 23},   // at the end, wrap pending
                                         EnterRowCase{90, 0, 22},
                                         EnterRowCase{90, 85, 24}));

TEST(ReadAnswerLine, RedoFromStartIsPlacedFromTheRowWhereEnterWasPressed) {
  ChartScreen screen;
  prompt_screen(screen);
  // Three rows of answer with a comma; ENTER with the cursor on its first row.
  const std::string answer = "a," + letters(108);
  FakeKeyboard keyboard(screen, keys({answer, kHome, kRight, kEnter, "ok", kCtrlC}));
  EXPECT_TRUE(read(screen, keyboard).broke);
  EXPECT_EQ(row_text(screen, 21), answer.substr(0, 40));
  EXPECT_EQ(row_text(screen, 22), answer.substr(40, 40));
  // The message covers the start of the answer's last row; the rest stays.
  EXPECT_EQ(row_text(screen, 23), "Redo from start" + padded(answer.substr(95), 25));
  EXPECT_EQ(left_text(screen, 24), padded("ok", 30));
  // The answer, Home, Right and ENTER use up the waits before this index, so it is the first wait
  // of the second line.
  EXPECT_EQ(keyboard.waits.at(answer.size() + 3), (FakeKeyboard::Spot{24, 1}));  // the fresh line
  EXPECT_EQ(scrolled_rows(screen), 0);
}

TEST(ReadAnswerLine, TwoItemsAskForARedoBelowTheLine) {
  ChartScreen screen;
  prompt_screen(screen);
  // A refused line is asked for again without limit, so Ctrl-C is what ends the read.
  FakeKeyboard keyboard(screen, keys({"abc, def", kEnter, "ok", kCtrlC}));
  const Outcome run = read(screen, keyboard);
  EXPECT_TRUE(run.broke);
  EXPECT_EQ(left_text(screen, 21), padded("abc, def", 30));
  // One row stays empty between the refused line and the message: ENTER ends the line, and a
  // second new line comes before the message.
  EXPECT_EQ(left_text(screen, 22), padded("", 30));
  EXPECT_EQ(left_text(screen, 23), padded("Redo from start", 30));
  EXPECT_EQ(left_text(screen, 24), padded("ok", 30));
  EXPECT_EQ(keyboard.waits.at(9), (FakeKeyboard::Spot{24, 1}));  // the fresh line's first wait
  EXPECT_EQ(scrolled_rows(screen), 0);
}

struct AnswerCase {
  const char* typed;
  bool passes;
  const char* item;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << '[' << c.typed << ']'; }

class ReadAnswerLineCheck : public testing::TestWithParam<AnswerCase> {};

TEST_P(ReadAnswerLineCheck, ReturnsTheItemOrAsksAgain) {
  const AnswerCase& c = GetParam();
  ChartScreen screen;
  prompt_screen(screen);
  // The second answer is there for refused lines. When the first is accepted, its five letters and
  // ENTER are the six keys left over.
  FakeKeyboard keyboard(screen, keys({c.typed, kEnter, "again", kEnter}));
  const Outcome run = read(screen, keyboard);
  EXPECT_EQ(run.error, 0);
  EXPECT_EQ(run.answer, c.passes ? c.item : "again");
  EXPECT_EQ(keyboard.keys_left(), c.passes ? 6u : 0u);
  // The message is written on row 23. In the refused case the second answer is typed on row 24,
  // and its ENTER scrolls the window by one, which moves the message to row 22.
  const bool redo = row_text(screen, c.passes ? 23 : 22) == padded("Redo from start");
  EXPECT_EQ(redo, !c.passes);
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadAnswerLineCheck,
                         testing::Values(AnswerCase{"\"a,b\"", true, "a,b"},
                                         AnswerCase{"\"a\" b", false, ""},
                                         AnswerCase{"\"a, b", true, "a, b"},
                                         AnswerCase{"  yes  ", true, "yes"},
                                         AnswerCase{"abc, def", false, ""}));

TEST(ReadAnswerLine, RepeatedRedosScrollTheWindowAtEachNewLineOnRowTwentyFour) {
  ChartScreen screen;
  prompt_screen(screen);
  FakeKeyboard keyboard(screen, keys({"a,b", kEnter, "c,d", kEnter, "e,f", kEnter, kCtrlC}));
  EXPECT_TRUE(read(screen, keyboard).broke);

  // First redo: rows 21-24, no scroll. Each later one: three new lines on row 24.
  EXPECT_EQ(scrolled_rows(screen), 6);
  EXPECT_EQ(screen.pixel(kLowX, kLowY - 6 * 8), kChartColour);
  EXPECT_EQ(screen.pixel(kLowX, kLowY), 0);
  // The first line was typed on row 24 - 3 = 21 and has moved up by two redos of three rows each,
  // to row 15.
  EXPECT_EQ(left_text(screen, 24 - 2 * 3 - 3), padded("a,b", 30));
  EXPECT_EQ(left_text(screen, 24 - 2 * 3 - 1), padded("Redo from start", 30));
  EXPECT_EQ(left_text(screen, 24 - 3 - 3), padded("c,d", 30));
  EXPECT_EQ(left_text(screen, 24 - 3 - 1), padded("Redo from start", 30));
  EXPECT_EQ(left_text(screen, 24 - 3), padded("e,f", 30));
  EXPECT_EQ(left_text(screen, 24 - 1), padded("Redo from start", 30));
  EXPECT_EQ(left_text(screen, 24), padded("", 30));
  // Every fresh line after the first redo starts on row 24.
  EXPECT_EQ(keyboard.waits.at(4), (FakeKeyboard::Spot{24, 1}));
  EXPECT_EQ(keyboard.waits.at(8), (FakeKeyboard::Spot{24, 1}));
  EXPECT_EQ(keyboard.waits.at(12), (FakeKeyboard::Spot{24, 1}));
}

TEST(ReadAnswerLine, SecondRedoMovesTheTitleUp) {
  ChartScreen screen;
  prompt_screen(screen);
  FakeKeyboard keyboard(screen, keys({"a,b", kEnter, "c,d", kEnter, kCtrlC}));
  EXPECT_TRUE(read(screen, keyboard).broke);
  EXPECT_EQ(scrolled_rows(screen), 3);
  // Three scrolled rows push title rows 1 to 3 out of the window and leave the fourth at the top.
  EXPECT_EQ(row_text(screen, 1, 10, 34), padded(kTitle[3], 25));
}

class ReadAnswerLineBreak : public testing::TestWithParam<KeyKind> {};

TEST_P(ReadAnswerLineBreak, EndsWithTheTextCursorAfterTheTypedText) {
  ChartScreen screen;
  prompt_screen(screen);
  // The keys after the break must not reach a later read; the flush removes them, so none are
  // left.
  FakeKeyboard keyboard(screen, keys({"ab", GetParam(), "zz", kEnter}));
  const Outcome run = read(screen, keyboard);
  EXPECT_TRUE(run.broke);
  EXPECT_EQ(keyboard.flushes, 1);
  EXPECT_EQ(keyboard.keys_left(), 0u);
  EXPECT_EQ(screen.cursor_row(), 21);
  // Two typed letters put the cursor in column 3, still on the same row: a break does not start a
  // new line.
  EXPECT_EQ(screen.cursor_column(), 3);
  EXPECT_FALSE(screen.wrap_pending());
  EXPECT_TRUE(inverted_cells(screen).empty());
  EXPECT_EQ(row_text(screen, 21), padded("ab"));
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadAnswerLineBreak,
                         testing::Values(KeyKind::kCtrlC, KeyKind::kCtrlBreak),
                         [](const auto& info) {
                           return std::string(info.param == KeyKind::kCtrlC ? "CtrlC" : "CtrlBreak");
                         });

TEST(ReadAnswerLine, BreakWithTheCursorInsideTheLineStillStandsAfterIt) {
  ChartScreen screen;
  prompt_screen(screen);
  FakeKeyboard keyboard(screen, keys({letters(40), kHome, kCtrlC}));
  EXPECT_TRUE(read(screen, keyboard).broke);
  EXPECT_EQ(screen.cursor_row(), 21);
  // Home had moved the cursor to column 1, so this proves that the break goes to the end of the
  // text first.
  EXPECT_EQ(screen.cursor_column(), 40);
  EXPECT_TRUE(screen.wrap_pending());  // "*Break*" follows on the next row
  EXPECT_TRUE(inverted_cells(screen).empty());
}

TEST(ReadAnswerLine, EndOfInputRaisesErrorSixtyTwo) {
  ChartScreen screen;
  prompt_screen(screen);
  // Without ENTER the fake keyboard runs dry after the two letters and reports the end of input,
  // which reaches the caller as a RaisedError.
  FakeKeyboard keyboard(screen, keys({"ab"}));
  EXPECT_EQ(read(screen, keyboard).error, err::kInputPastEnd);
  EXPECT_TRUE(inverted_cells(screen).empty());
  EXPECT_EQ(screen.cursor_column(), 3);
}

TEST(ReadAnswerLine, QuitIsAQuitRequest) {
  ChartScreen screen;
  prompt_screen(screen);
  FakeKeyboard keyboard(screen, keys({"ab", KeyKind::kQuit}));
  // Called directly because the helper read() does not turn this exception into an Outcome. The
  // input cursor must be gone even though the call ends by a throw.
  EXPECT_THROW(read_answer_line(screen, keyboard), QuitRequest);
  EXPECT_TRUE(inverted_cells(screen).empty());
}

TEST(ReadAnswerLine, RingsTheBellForTheEditor) {
  ChartScreen screen;
  prompt_screen(screen);
  // The unknown key rings once and the 256th letter once more, and the refused letter is missing
  // from the answer.
  FakeKeyboard keyboard(screen, keys({kOther, letters(256), kEnter}));
  EXPECT_EQ(read(screen, keyboard).answer, letters(255));
  EXPECT_EQ(keyboard.bells, 2);
}

}  // namespace
}  // namespace ornavel
