/*
 * Exercises a 320 x 200 picture of palette indices that carries both plotted points and a grid of
 * 25 x 40 text cells. Most tests take a new screen from chart(), make one kind of change and
 * compare the picture, the cursor, the palette or the raised error number with values worked out
 * by hand. Whole-picture snapshots are compared where a change must not spill over into other
 * pixels. Text is checked against the font's own glyph bits, so those tests hold for any font
 * whose tested characters have both ink and paper. Tables of cases build the screen anew for each
 * case, so that no case depends on the one before.
 */
#include "screen/chart_screen.hpp"
#include "screen/font.hpp"
#include "screen/palette.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runctl/error.hpp"

namespace ornavel {
namespace {

using Pixels = std::vector<std::uint8_t>;

// A copy, so it keeps the old picture while the screen changes. Pixels lie row by row: (x, y) is
// at index y * 320 + x.
Pixels snapshot(const ChartScreen& screen) {
  return Pixels(screen.pixels(), screen.pixels() + ChartScreen::kWidth * ChartScreen::kHeight);
}

// The error number `action` raises, 0 when it returns.
int raised_by(const std::function<void()>& action) {
  // Catches RaisedError alone; any other exception goes through to the test framework and fails
  // the test. This lets the case tables list accepted input as error 0 next to the refused ones.
  try {
    action();
  } catch (const RaisedError& e) {
    return e.number();
  }
  return 0;
}

// Where cell (row, column) differs from the glyph of `code` in `colour` on 0;
// empty when it matches.
std::string cell_mismatch(const ChartScreen& screen, int row, int column, std::uint8_t code,
                          std::uint8_t colour) {
  // A glyph is eight bytes, one for each pixel row from the top, with the highest bit at the left;
  // hence the shift by 7 - dx below.
  const auto& bits = glyph(code);
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      // Cells count from 1 and pixels from 0: cell (25, 40) starts at (312, 192).
      const int x = (column - 1) * 8 + dx;
      const int y = (row - 1) * 8 + dy;
      // Clear bits must read 0, not whatever was there before, so this also proves that a
      // character paints its background.
      const std::uint8_t want = ((bits[dy] >> (7 - dx)) & 1) ? colour : 0;
      if (screen.pixel(x, y) != want) {
        return "cell (" + std::to_string(row) + "," + std::to_string(column) + ") code " +
               std::to_string(code) + ": pixel (" + std::to_string(x) + "," + std::to_string(y) +
               ") is " + std::to_string(screen.pixel(x, y)) + ", want " + std::to_string(want);
      }
    }
  }
  return "";
}

bool cell_is_blank(const ChartScreen& screen, int row, int column) {
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < 8; ++dx)
      if (screen.pixel((column - 1) * 8 + dx, (row - 1) * 8 + dy) != 0) return false;
  return true;
}

// Characters whose glyph has both set and clear pixels, so a test on them
// can tell ink from paper with any font.
std::uint8_t inked(std::uint8_t code) {
  int set = 0;
  for (std::uint8_t row : glyph(code))
    for (int bit = 0; bit < 8; ++bit) set += (row >> bit) & 1;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one. The code is handed back so that the check can wrap an argument in
  // place.
  EXPECT_GT(set, 0) << "glyph " << int{code} << " is blank";
  EXPECT_LT(set, 64) << "glyph " << int{code} << " is solid";
  return code;
}

// Letters A..Z over and over: neighbouring cells hold different characters.
std::string letters(std::size_t n) {
  std::string text;
  // Cells above each other differ as well: 40 letters further on is 14 places along the alphabet,
  // so a text drawn one row off is noticed too.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// Fills the whole picture with a position-dependent pattern.
std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 250); }

// The pattern runs from 1 to 250 and never gives 0, so cleared pixels stand out. Moving by one
// text row changes it by 8 * 13 = 104 modulo 250, so a scroll shows at every pixel that moves.
void fill_with_pattern(ChartScreen& screen) {
  for (int y = 0; y < ChartScreen::kHeight; ++y)
    for (int x = 0; x < ChartScreen::kWidth; ++x)
      screen.plot_point(static_cast<float>(x), static_cast<float>(y), pattern(x, y));
}

// The usual starting point: an all-zero picture, the cursor at (1, 1) with no wrap pending, text
// colour 15 and the default palette.
ChartScreen chart() {
  ChartScreen screen;
  screen.enter_chart_mode();
  return screen;
}

// ---------------------------------------------------------------- palette

TEST(DefaultPalette, HoldsTheAdaptersStandardEntries) {
  struct Case {
    int entry;
    Rgb6 rgb;
  };
  // Circles start at 32 + 24 * (3 * intensity + saturation), counting both from 0, so medium
  // intensity with high saturation starts at 32 + 72 = 104. Within a circle each leg takes four
  // entries: 37 is one step into the second leg, where blue has fallen from 63 to 47, and 55 is
  // the last step of the sixth, with green down to 16.
  const Case cases[] = {
      // sixteen standard colours
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {2, {0, 42, 0}},     {3, {0, 42, 42}},
      {4, {42, 0, 0}},     {5, {42, 0, 42}},    {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {9, {21, 21, 63}},   {10, {21, 63, 21}},  {11, {21, 63, 63}},
      {12, {63, 21, 21}},  {13, {63, 21, 63}},  {14, {63, 63, 21}},  {15, {63, 63, 63}},
      // grey scale ends
      {16, {0, 0, 0}},     {23, {24, 24, 24}},  {31, {63, 63, 63}},
      // high intensity, high saturation: the corners of the hue circle
      {32, {0, 0, 63}},    {36, {63, 0, 63}},   {40, {63, 0, 0}},    {44, {63, 63, 0}},
      {48, {0, 63, 0}},    {52, {0, 63, 63}},
      // steps in between, on rising and falling legs
      {33, {16, 0, 63}},   {37, {63, 0, 47}},   {45, {47, 63, 0}},   {55, {0, 16, 63}},
      // first and last entries of other circles
      {56, {31, 31, 63}},  {79, {31, 39, 63}},  {80, {45, 45, 63}},  {103, {45, 49, 63}},
      {104, {0, 0, 28}},   {128, {14, 14, 28}}, {152, {20, 20, 28}}, {175, {20, 22, 28}},
      {176, {0, 0, 16}},   {200, {8, 8, 16}},   {224, {11, 11, 16}}, {247, {11, 12, 16}},
      // black tail
      {248, {0, 0, 0}},    {255, {0, 0, 0}},
  };
  const auto& palette = default_palette();
  for (const Case& c : cases) EXPECT_EQ(palette[c.entry], c.rgb) << "entry " << c.entry;
}

TEST(DefaultPalette, GreyScaleStepsUpwards) {
  // Typed out because the ramp is uneven: its steps range from 3 to 7, so no simple formula gives
  // it.
  const std::uint8_t levels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(default_palette()[16 + i], (Rgb6{levels[i], levels[i], levels[i]})) << 16 + i;
}

TEST(DefaultPalette, HueCirclesMoveOneChannelOneLevelAtATime) {
  // Within a circle of 24 (wrapping round), neighbours differ in exactly one channel.
  for (int first = 32; first < 248; first += 24) {
    for (int i = 0; i < 24; ++i) {
      const Rgb6 a = default_palette()[first + i];
      // The modulo joins the last entry to the first: 55 is (0, 16, 63) and 32 is (0, 0, 63), so
      // only green differs.
      const Rgb6 b = default_palette()[first + (i + 1) % 24];
      const int changed = (a.r != b.r) + (a.g != b.g) + (a.b != b.b);
      EXPECT_EQ(changed, 1) << "entries " << first + i << " and " << first + (i + 1) % 24;
    }
  }
}

TEST(ChartPalette, AfterTheProgramsSetUp) {
  ChartScreen screen = chart();
  // 65793 is 0x010101, so the product repeats i in all three colour bytes and gives a grey of
  // level i.
  for (std::int16_t i = 1; i <= 63; ++i) screen.set_palette_entry(i, i * 65793);
  // 63 fills the lowest byte alone, which is red, so entry 255 becomes pure red.
  screen.set_palette_entry(255, 63);

  const auto& palette = screen.palette();
  EXPECT_EQ(palette[0], (Rgb6{0, 0, 0}));
  for (int i = 1; i <= 63; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    EXPECT_EQ(palette[i], (Rgb6{level, level, level})) << "entry " << i;
  }
  // The entries in between must still hold their defaults: setting one entry may not disturb
  // another.
  for (int i = 64; i <= 254; ++i) EXPECT_EQ(palette[i], default_palette()[i]) << "entry " << i;
  EXPECT_EQ(palette[255], (Rgb6{63, 0, 0}));
}

TEST(ChartPalette, PackedColourChecks) {
  struct Case {
    std::int32_t packed;
    int error;
  };
  const Case cases[] = {
      {0x003F3F3F, 0},  // every level at 63
      {0x00010203, 0},
      {0x00000040, 5},  // red level 64
      {0x00004000, 5},  // green level 64
      {0x00400000, 5},  // blue level 64
      {0x00000080, 5},
      {0x01000000, 5},  // bit 24
      {static_cast<std::int32_t>(0x80000000u), 5},
      {-2, 5},  // all bits but one: not the "leave it" value
  };
  for (const Case& c : cases) {
    ChartScreen screen = chart();
    const Rgb6 before = screen.palette()[7];
    EXPECT_EQ(raised_by([&] { screen.set_palette_entry(7, c.packed); }), c.error)
        << std::hex << c.packed;
    // The whole value has to be checked before anything is stored. If levels were written one by
    // one, 0x00400000 would already have changed red and green when blue turned out to be too
    // large.
    if (c.error != 0) {
      EXPECT_EQ(screen.palette()[7], before) << std::hex << c.packed;
    }
  }
}

TEST(ChartPalette, StoresBytesAsRedGreenBlue) {
  ChartScreen screen = chart();
  // Three different levels, so that swapped channels cannot pass: the low byte 1 is red, 2 is
  // green and 3 is blue.
  screen.set_palette_entry(9, 0x00030201);
  EXPECT_EQ(screen.palette()[9], (Rgb6{1, 2, 3}));
}

TEST(ChartPalette, MinusOneLeavesTheEntry) {
  ChartScreen screen = chart();
  // A value other than the default comes first; otherwise leaving the entry alone and resetting it
  // would look the same.
  screen.set_palette_entry(9, 0x00030201);
  // With all its bits set, -1 would fail the level check, so it has to be recognised before that
  // check.
  EXPECT_EQ(raised_by([&] { screen.set_palette_entry(9, -1); }), 0);
  EXPECT_EQ(screen.palette()[9], (Rgb6{1, 2, 3}));
}

TEST(ChartPalette, LowEightBitsOfTheEntrySelectIt) {
  struct Case {
    std::int16_t entry;
    int selected;
  };
  // The entry is reduced modulo 256 and never refused: 261 = 256 + 5 selects 5, -1 has the low
  // byte 255, and -256 has the low byte 0.
  const Case cases[] = {{261, 5}, {-1, 255}, {-256, 0}, {512 + 100, 100}};
  for (const Case& c : cases) {
    ChartScreen screen = chart();
    screen.set_palette_entry(c.entry, 0x00010101);
    // Looks at all 256 entries, so a write to a second place would be caught as well.
    for (int i = 0; i < 256; ++i) {
      const Rgb6 want = i == c.selected ? Rgb6{1, 1, 1} : default_palette()[i];
      ASSERT_EQ(screen.palette()[i], want) << "entry " << c.entry << " touched " << i;
    }
  }
}

// ---------------------------------------------------------------- modes

TEST(ChartMode, EnteringClearsThePictureAndHomesTheCursor) {
  ChartScreen screen;
  EXPECT_FALSE(screen.in_chart_mode());
  screen.enter_chart_mode();
  fill_with_pattern(screen);
  // Moves the cursor off its home position, so that finding it at (1, 1) later proves that it was
  // reset.
  screen.place_cursor(12, 30);
  screen.leave_chart_mode();
  screen.enter_chart_mode();

  EXPECT_TRUE(screen.in_chart_mode());
  EXPECT_EQ(snapshot(screen), Pixels(ChartScreen::kWidth * ChartScreen::kHeight, 0));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_FALSE(screen.wrap_pending());
  EXPECT_EQ(screen.text_colour(), 15);
  EXPECT_EQ(screen.palette(), default_palette());
}

TEST(ChartMode, EnteringAgainKeepsPictureAndCursorButResetsColours) {
  ChartScreen screen = chart();
  fill_with_pattern(screen);
  // set_cursor_raw is needed here because place_cursor clears the pending wrap. Column 40 with a
  // wrap pending is the state that a full row leaves behind.
  screen.set_cursor_raw(7, 40, true);
  screen.set_palette_entry(0, 0x003F3F3F);
  screen.set_text_colour(63);
  const Pixels before = snapshot(screen);

  // The screen is already in chart mode, so this is no change of mode: picture and cursor stay,
  // while the palette and the text colour return to their defaults.
  screen.enter_chart_mode();

  EXPECT_EQ(snapshot(screen), before);
  EXPECT_EQ(screen.cursor_row(), 7);
  EXPECT_EQ(screen.cursor_column(), 40);
  EXPECT_TRUE(screen.wrap_pending());
  EXPECT_EQ(screen.text_colour(), 15);
  EXPECT_EQ(screen.palette(), default_palette());
}

TEST(ChartMode, LeavingClearsThePicture) {
  ChartScreen screen = chart();
  fill_with_pattern(screen);
  screen.leave_chart_mode();
  EXPECT_FALSE(screen.in_chart_mode());
  EXPECT_EQ(snapshot(screen), Pixels(ChartScreen::kWidth * ChartScreen::kHeight, 0));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// ---------------------------------------------------------------- text settings

TEST(TextColour, AcceptsPaletteIndicesOnly) {
  const std::pair<std::int16_t, int> cases[] = {{0, 0}, {63, 0}, {255, 0}, {-1, 5}, {256, 5},
                                                {-32768, 5}, {32767, 5}};
  for (const auto& [colour, error] : cases) {
    ChartScreen screen = chart();
    EXPECT_EQ(raised_by([&] { screen.set_text_colour(colour); }), error) << colour;
    // A refused colour must leave the setting as it was, which on a new screen is 15.
    EXPECT_EQ(screen.text_colour(), error ? 15 : colour) << colour;
  }
}

TEST(PlaceCursor, AcceptsTheWholeGridOnly) {
  struct Case {
    std::int16_t row, column;
    int error;
  };
  const Case cases[] = {{1, 1, 0},  {25, 40, 0}, {21, 1, 0}, {0, 1, 5},      {26, 1, 5},
                        {1, 0, 5},  {1, 41, 5},  {-1, 5, 5}, {32767, 1, 5},  {1, -32768, 5}};
  for (const Case& c : cases) {
    ChartScreen screen = chart();
    // Starting with a wrap pending tests both outcomes: an accepted position must clear the flag,
    // and a refused one must leave row, column and flag alone.
    screen.set_cursor_raw(3, 40, true);
    EXPECT_EQ(raised_by([&] { screen.place_cursor(c.row, c.column); }), c.error)
        << c.row << "," << c.column;
    if (c.error == 0) {
      EXPECT_EQ(screen.cursor_row(), c.row);
      EXPECT_EQ(screen.cursor_column(), c.column);
      EXPECT_FALSE(screen.wrap_pending());
    } else {
      EXPECT_EQ(screen.cursor_row(), 3);
      EXPECT_EQ(screen.cursor_column(), 40);
      EXPECT_TRUE(screen.wrap_pending());
    }
  }
}

// place_cursor answers a bad position with error 5. These lower-level calls treat one as a mistake
// of the calling code, and they must raise before touching a pixel.
TEST(CellAddressing, OffTheGridIsAnInternalError) {
  ChartScreen screen = chart();
  const Pixels before = snapshot(screen);
  EXPECT_EQ(raised_by([&] { screen.draw_cell(0, 1, 'A', 15); }), err::kInternalError);
  EXPECT_EQ(raised_by([&] { screen.draw_cell(26, 1, 'A', 15); }), err::kInternalError);
  EXPECT_EQ(raised_by([&] { screen.invert_cell(1, 41, 15); }), err::kInternalError);
  EXPECT_EQ(raised_by([&] { screen.set_cursor_raw(1, 0, false); }), err::kInternalError);
  EXPECT_EQ(snapshot(screen), before);
}

// ---------------------------------------------------------------- cells

TEST(DrawCell, PaintsTheWholeCellAndNothingElse) {
  ChartScreen screen = chart();
  fill_with_pattern(screen);
  const Pixels before = snapshot(screen);

  // The last cell of the grid covers x 312 to 319 and y 192 to 199, so drawing past its edge would
  // leave the picture.
  screen.draw_cell(25, 40, inked('A'), 63);
  screen.draw_cell(2, 3, inked('g'), 200);
  // A space is drawn like any other character: its clear pixels replace the pattern under it with
  // 0.
  screen.draw_cell(4, 4, ' ', 63);

  EXPECT_EQ(cell_mismatch(screen, 25, 40, 'A', 63), "");
  EXPECT_EQ(cell_mismatch(screen, 2, 3, 'g', 200), "");
  EXPECT_EQ(cell_mismatch(screen, 4, 4, ' ', 63), "");
  const Pixels after = snapshot(screen);
  for (int y = 0; y < ChartScreen::kHeight; ++y) {
    for (int x = 0; x < ChartScreen::kWidth; ++x) {
      const int row = y / 8 + 1, column = x / 8 + 1;
      const bool drawn = (row == 25 && column == 40) || (row == 2 && column == 3) ||
                         (row == 4 && column == 4);
      // Every pixel outside the three cells must be unchanged; dividing by 8 and adding 1 turns a
      // pixel back into its cell.
      if (!drawn) {
        ASSERT_EQ(after[y * 320 + x], before[y * 320 + x]) << x << "," << y;
      }
    }
  }
}

TEST(InvertCell, ExclusiveOrTwiceRestores) {
  ChartScreen screen = chart();
  fill_with_pattern(screen);
  screen.draw_cell(21, 1, inked('W'), 63);
  const Pixels before = snapshot(screen);

  // With ink 63 on 0, exclusive or with 63 swaps the two: 63 ^ 63 = 0 and 0 ^ 63 = 63. Pattern
  // values outside the cell show that nothing else is touched.
  screen.invert_cell(21, 1, 63);
  const Pixels inverted = snapshot(screen);
  for (int y = 0; y < ChartScreen::kHeight; ++y) {
    for (int x = 0; x < ChartScreen::kWidth; ++x) {
      const bool in_cell = x < 8 && y >= 160 && y < 168;
      const std::uint8_t want = in_cell ? before[y * 320 + x] ^ 63 : before[y * 320 + x];
      ASSERT_EQ(inverted[y * 320 + x], want) << x << "," << y;
    }
  }

  // The same call undoes itself, provided that the cell and the colour are the same and nothing
  // was drawn there in between. A cursor shown this way can be taken off without saving the pixels
  // under it.
  screen.invert_cell(21, 1, 63);
  EXPECT_EQ(snapshot(screen), before);
}

// ---------------------------------------------------------------- writing text

TEST(WriteChar, DrawsInTheTextColourAndMovesRight) {
  ChartScreen screen = chart();
  screen.set_text_colour(63);
  screen.place_cursor(5, 7);
  screen.write_char(inked('x'));
  EXPECT_EQ(cell_mismatch(screen, 5, 7, 'x', 63), "");
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 8);
  EXPECT_FALSE(screen.wrap_pending());
}

TEST(WriteChar, FortyCharactersThenOneMoreWraps) {
  ChartScreen screen = chart();
  screen.set_text_colour(63);
  screen.place_cursor(3, 1);
  const std::string text = letters(41);
  for (int i = 0; i < 40; ++i) screen.write_char(text[i]);

  // The fortieth leaves the cursor on its cell, a new line pending.
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 40);
  EXPECT_TRUE(screen.wrap_pending());
  // Filling a row does not touch the next one. The new line waits until another character needs
  // it, so a text that ends exactly at column 40 does not cost an extra row.
  EXPECT_TRUE(cell_is_blank(screen, 4, 1));

  // The pending new line is carried out first, then the character is drawn at (4, 1), which leaves
  // the cursor in column 2.
  screen.write_char(text[40]);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(cell_mismatch(screen, 3, i + 1, text[i], 63), "");
  EXPECT_EQ(cell_mismatch(screen, 4, 1, text[40], 63), "");
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 2);
  EXPECT_FALSE(screen.wrap_pending());
}

TEST(WriteTextLine, BreaksBeforeATextThatDoesNotFit) {
  struct Case {
    int column;
    std::size_t length;
    int first_row, first_column;  // cell of the first character
    int end_row;                  // cursor row afterwards (column 1)
  };
  // A text fits when column + length - 1 is at most 40: 10 + 31 - 1 = 40 stays on row 5, while 10
  // + 32 - 1 = 41 moves to row 6 first. From column 1 a break would gain no room, so 45 characters
  // put 40 on row 5 and 5 on row 6, and the closing new line ends on row 7.
  const Case cases[] = {
      {10, 31, 5, 10, 6},  // exactly fills the row to column 40
      {10, 32, 6, 1, 7},   // one too many: starts on a row of its own
      {1, 45, 5, 1, 7},    // from column 1 no break first; wraps instead
      {40, 1, 5, 40, 6},   // one character in the last column
      {40, 2, 6, 1, 7},
      {1, 0, 5, 1, 6},     // an empty text is a new line alone
      {7, 0, 5, 7, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    ChartScreen screen = chart();
    screen.set_text_colour(63);
    screen.place_cursor(5, static_cast<std::int16_t>(c.column));
    const std::string text = letters(c.length);
    screen.write_text_line(text);

    int row = c.first_row, column = c.first_column;
    for (char ch : text) {
      EXPECT_EQ(cell_mismatch(screen, row, column, ch, 63), "");
      // Follows the wrap by hand, so the expected cell does not depend on the screen's own cursor.
      if (++column > 40) column = 1, ++row;
    }
    // After an early break, the place where the text would have begun must hold nothing, not even
    // its first character.
    if (c.first_row == 6) {
      EXPECT_TRUE(cell_is_blank(screen, 5, c.column)) << "nothing left behind";
    }
    // A text that fills its row leaves a wrap pending, and the closing new line must use it up,
    // not add to it: 31 characters from column 10 end on row 6, not 7.
    EXPECT_EQ(screen.cursor_row(), c.end_row);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_FALSE(screen.wrap_pending());
  }
}

TEST(WriteTextLine, TitleBlock) {
  ChartScreen screen = chart();
  for (std::int16_t i = 1; i <= 63; ++i) screen.set_palette_entry(i, i * 65793);
  screen.set_palette_entry(255, 63);
  screen.set_text_colour(63);
  // The notice has the longest length that still ends within its row.
  const std::string lines[4] = {" Ornavel", "(c) The Ornavel developers 2026",
                                "        Version 1.8", "   Press ENTER to exit..."};
  // 10 + 31 - 1 = 40. One more character would push the notice to the next row, where the
  // following line would be drawn over it.
  ASSERT_EQ(lines[1].size(), 31u);
  for (std::int16_t row = 1; row <= 4; ++row) {
    // Each line needs its own placing, because write_text_line leaves the cursor in column 1 and
    // the block starts in column 10.
    screen.place_cursor(row, 10);
    screen.write_text_line(lines[row - 1]);
  }

  for (int row = 1; row <= 4; ++row) {
    const std::string& text = lines[row - 1];
    for (int column = 1; column <= 40; ++column) {
      const int i = column - 10;
      if (i >= 0 && i < static_cast<int>(text.size())) {
        EXPECT_EQ(cell_mismatch(screen, row, column, text[i], 63), "");
      } else {
        EXPECT_TRUE(cell_is_blank(screen, row, column)) << row << "," << column;
      }
    }
  }
  for (int column = 1; column <= 40; ++column) EXPECT_TRUE(cell_is_blank(screen, 5, column));
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// ---------------------------------------------------------------- new line, scroll

TEST(NewLine, MovesDownAndScrollsFromTheLastWindowRow) {
  struct Case {
    int from_row;
    int to_row;
    bool scrolls;
  };
  // The scrolling window is rows 1 to 24. From row 24 the text moves up and the cursor stays on
  // 24; from row 25, below the window, the cursor also ends on 24 and the window scrolls.
  const Case cases[] = {{1, 2, false}, {23, 24, false}, {24, 24, true}, {25, 24, true}};
  for (const Case& c : cases) {
    ChartScreen screen = chart();
    fill_with_pattern(screen);
    const Pixels before = snapshot(screen);
    // A pending wrap must be dropped by the new line, not carried out on top of it; otherwise the
    // cursor would go down two rows.
    screen.set_cursor_raw(c.from_row, 40, true);
    screen.new_line();
    EXPECT_EQ(screen.cursor_row(), c.to_row) << "from " << c.from_row;
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_FALSE(screen.wrap_pending());
    EXPECT_EQ(snapshot(screen) != before, c.scrolls) << "from " << c.from_row;
  }
}

TEST(NewLine, ScrollMovesTheWindowAndLeavesRowTwentyFive) {
  ChartScreen screen = chart();
  fill_with_pattern(screen);
  screen.place_cursor(24, 1);
  screen.new_line();

  for (int y = 0; y < ChartScreen::kHeight; ++y) {
    for (int x = 0; x < ChartScreen::kWidth; ++x) {
      std::uint8_t want;
      // 184 is 23 * 8: pixel rows 0 to 183 take what stood 8 lower, so row 183 gets the old row
      // 191. Rows 184 to 191 are cleared and 192 to 199 keep their place.
      if (y < 184) {
        want = pattern(x, y + 8);  // moved up one text row, chart pixels and all
      } else if (y < 192) {
        want = 0;  // the freed bottom row of the window
      } else {
        want = pattern(x, y);  // row 25 lies outside the window
      }
      ASSERT_EQ(screen.pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST(WriteTextLine, LongTextFromTheBottomScrollsAsItWraps) {
  ChartScreen screen = chart();
  screen.set_text_colour(63);
  screen.place_cursor(24, 1);
  const std::string text = letters(50);
  screen.write_text_line(text);

  // The first 40 went to row 24, moved to row 23 when the rest wrapped; the
  // final new line scrolled both up once more.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(cell_mismatch(screen, 22, i + 1, text[i], 63), "");
  // Character 40 is the first after the wrap, and 40 - 39 puts it in column 1.
  for (int i = 40; i < 50; ++i) EXPECT_EQ(cell_mismatch(screen, 23, i - 39, text[i], 63), "");
  for (int column = 1; column <= 40; ++column) EXPECT_TRUE(cell_is_blank(screen, 24, column));
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// ---------------------------------------------------------------- plotting

TEST(PlotPoint, ClipsToTheScreen) {
  struct Case {
    float x, y;
    bool drawn;
  };
  const Case cases[] = {
      {0, 0, true},         {319, 199, true},    {319, 0, true},      {0, 199, true},
      {320, 0, false},      {0, 200, false},     {-1, 0, false},      {0, -1, false},
      {320, 200, false},    {32767, 5, false},   {5, -32768, false},  {-32768, 32767, false},
  };
  // Points off the screen but within the 16-bit range are dropped without an error, and the
  // picture must stay as it was. Column 320 in particular must not spill into column 0 of the next
  // row.
  for (const Case& c : cases) {
    ChartScreen screen = chart();
    Pixels want = snapshot(screen);
    if (c.drawn) want[static_cast<int>(c.y) * 320 + static_cast<int>(c.x)] = 42;
    EXPECT_EQ(raised_by([&] { screen.plot_point(c.x, c.y, 42); }), 0) << c.x << "," << c.y;
    EXPECT_TRUE(snapshot(screen) == want) << c.x << "," << c.y;
  }
}

TEST(PlotPoint, LaterPointOverwritesAndStoresTheLowByteOfTheColour) {
  ChartScreen screen = chart();
  screen.plot_point(10, 20, 255);
  screen.plot_point(10, 20, 7);
  EXPECT_EQ(screen.pixel(10, 20), 7);
  screen.plot_point(10, 20, 0);
  EXPECT_EQ(screen.pixel(10, 20), 0);
  // Unlike set_text_colour, which refuses 256 and -1 with error 5, plotting keeps the low byte of
  // the colour: 259 becomes 3 and -1 becomes 255.
  screen.plot_point(11, 20, 256 + 3);
  EXPECT_EQ(screen.pixel(11, 20), 3);
  screen.plot_point(12, 20, -1);
  EXPECT_EQ(screen.pixel(12, 20), 255);
}

TEST(PlotPoint, ReplacesOnePixelOfATitleCell) {
  ChartScreen screen = chart();
  screen.set_text_colour(63);
  screen.place_cursor(1, 10);
  screen.write_text_line(std::string(1, static_cast<char>(inked('O'))));
  // An inked pixel of the glyph, turned black by a record of colour 0.
  const auto& bits = glyph('O');
  // Both loops stop at the first inked pixel because ix is no longer negative. Column 10 starts at
  // x = 9 * 8 = 72, and row 1 at y = 0.
  int ix = -1, iy = -1;
  for (int dy = 0; dy < 8 && ix < 0; ++dy)
    for (int dx = 0; dx < 8 && ix < 0; ++dx)
      if ((bits[dy] >> (7 - dx)) & 1) ix = 72 + dx, iy = dy;
  Pixels want = snapshot(screen);
  want[iy * 320 + ix] = 0;
  // Colour 0 is stored like any other colour, not treated as transparent, so it makes a hole in
  // the letter.
  screen.plot_point(static_cast<float>(ix), static_cast<float>(iy), 0);
  EXPECT_TRUE(snapshot(screen) == want);
}

TEST(PlotPoint, RoundsHalfToEven) {
  struct Case {
    float coordinate;
    int rounded;
  };
  // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Adding 0.5 and
  // cutting off would fail on 0.49999997, since the float sum rounds to 1. At the edges 318.5 is
  // still drawn at 318, but 319.5 becomes 320 and is clipped, and -0.5 becomes 0 and is drawn.
  const Case cases[] = {
      {0.5f, 0},          {1.5f, 2},          {2.5f, 2},     {3.5f, 4},     {-0.5f, 0},
      {-0.25f, 0},        {0.49999997f, 0},   {0.50000006f, 1}, {1.4f, 1},  {1.6f, 2},
      {198.5f, 198},      {199.5f, 200},      {318.5f, 318}, {319.5f, 320}, {-1.5f, -2},
  };
  for (const Case& c : cases) {
    for (bool along_x : {true, false}) {
      ChartScreen screen = chart();
      Pixels want = snapshot(screen);
      // The same coordinate can be visible along one axis and clipped along the other: 199.5
      // rounds to 200, which is a column but not a row.
      const int limit = along_x ? ChartScreen::kWidth : ChartScreen::kHeight;
      if (c.rounded >= 0 && c.rounded < limit)
        want[along_x ? 50 * 320 + c.rounded : c.rounded * 320 + 50] = 9;
      if (along_x) {
        screen.plot_point(c.coordinate, 50, 9);
      } else {
        screen.plot_point(50, c.coordinate, 9);
      }
      EXPECT_TRUE(snapshot(screen) == want)
          << c.coordinate << (along_x ? " as x" : " as y") << " should give " << c.rounded;
    }
  }
}

TEST(PlotPoint, OverflowOutsideTheSixteenBitRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float coordinate;
    int error;
  };
  // The range applies to the rounded value: 32767.25 gives 32767 and passes, 32767.5 gives 32768
  // and overflows, and -32768.5 goes to the even -32768 and passes. NaN needs care, since it fails
  // every ordered comparison and would slip past a check that just asks for too small or too
  // large.
  const Case cases[] = {
      {32767.25f, 0},  {32766.5f, 0},   {32767.5f, 6},   {32768.0f, 6},  {-32768.5f, 0},
      {-32768.75f, 6}, {-32769.5f, 6},  {1e9f, 6},       {-1e9f, 6},     {inf, 6},
      {-inf, 6},       {nan, 6},
  };
  for (const Case& c : cases) {
    ChartScreen screen = chart();
    // The bad value is tried on each axis next to a good 5, so both coordinates must be checked.
    EXPECT_EQ(raised_by([&] { screen.plot_point(c.coordinate, 5, 1); }), c.error) << c.coordinate;
    EXPECT_EQ(raised_by([&] { screen.plot_point(5, c.coordinate, 1); }), c.error) << c.coordinate;
    // The accepted values are far outside the picture, so it stays blank in every case, with or
    // without an error.
    EXPECT_TRUE(snapshot(screen) == snapshot(chart())) << c.coordinate;
  }
}

// ---------------------------------------------------------------- change counter

TEST(Generation, GrowsWithEveryChangeOfPixelsOrPalette) {
  // Entering chart mode counts even though the screen is already in it, because the palette is
  // loaded again.
  const std::pair<const char*, std::function<void(ChartScreen&)>> changes[] = {
      {"enter chart mode", [](ChartScreen& s) { s.enter_chart_mode(); }},
      {"leave chart mode", [](ChartScreen& s) { s.leave_chart_mode(); }},
      {"palette entry", [](ChartScreen& s) { s.set_palette_entry(3, 0x00010203); }},
      {"plot point", [](ChartScreen& s) { s.plot_point(1, 1, 5); }},
      {"draw cell", [](ChartScreen& s) { s.draw_cell(2, 2, 'A', 5); }},
      {"invert cell", [](ChartScreen& s) { s.invert_cell(2, 2, 5); }},
      {"write char", [](ChartScreen& s) { s.write_char('A'); }},
      {"write text line", [](ChartScreen& s) { s.write_text_line("A"); }},
      {"scroll", [](ChartScreen& s) {
         s.place_cursor(24, 1);
         // The picture is blank before and after this scroll, so the counter follows the act of
         // changing, not a difference in pixel values.
         s.new_line();
       }},
  };
  for (const auto& [name, change] : changes) {
    ChartScreen screen = chart();
    const std::uint64_t before = screen.generation();
    change(screen);
    // Asks for growth, not for a step of one, so an operation made up of several changes may count
    // each of them.
    EXPECT_GT(screen.generation(), before) << name;
  }
}

}  // namespace
}  // namespace ornavel
