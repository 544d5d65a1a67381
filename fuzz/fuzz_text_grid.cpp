// The chart screen's text grid, palette and plotting on arbitrary calls.
//
// Input: a sequence of operations, each an opcode byte and its arguments.
//
// Properties:
// - the operations of the chart screen raise only error 5 (palette entry,
//   text colour, cursor) or 6 (plot point), each exactly when its arguments ask
//   for it, and change nothing then; every other call raises nothing;
// - a plot sets exactly its one pixel, or none off the screen;
// - writing moves the text cursor as the text grid's rules say, draws each
//   character's glyph in the text colour, and the cursor never leaves the grid;
// - a new line from row 24 or 25 scrolls pixel rows 8..191 up by eight and
//   clears rows 184..191; rows 192..199 change only when a character is drawn
//   there;
// - palette levels stay 0..63, and every change of pixels or palette moves
//   the generation on (the window redraws only then).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/console.hpp"
#include "support/null_display.hpp"
#include "program/console_echo.hpp"
#include "runctl/error.hpp"
#include "screen/chart_screen.hpp"
#include "screen/font.hpp"

namespace ornavel {
namespace {

// Turns fuzzer bytes into calls on one chart screen and compares the results with small models
// kept here. The entry point wraps the bytes in an argument reader, and the run loop decodes one
// opcode per step. A step saves the picture, palette, cursor and generation, works out the
// expected error before making the call, and then checks what is special to that operation. Checks
// shared by all operations follow the switch, so they also run after a call that raised. The first
// mismatch aborts the process.
constexpr int kWidth = ChartScreen::kWidth;
constexpr int kCell = 8;
using Picture = std::array<std::uint8_t, kWidth * ChartScreen::kHeight>;

// The number printed is the opcode, 0..13, not the position of the step in the input. The abort is
// what makes the fuzzer keep the input.
[[noreturn]] void fail(const char* what, int op) {
  std::fprintf(stderr, "property violated: %s (operation %d)\n", what, op);
  std::abort();
}

class QuietConsole final : public Console {
 public:
  void write(std::string_view) override {}
  void diagnostic(std::string_view) override {}
  bool stdin_is_console() const override { return false; }
  bool stdout_is_console() const override { return false; }
  void pause_briefly() override {}
};

// Reads the operation's arguments; missing bytes read as zero.
class Args {
 public:
  Args(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  // Reading past the end yields 0 without advancing, so an operation cut short by the end of the
  // input still runs with complete arguments.
  std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
  // The bits are copied unchanged, so infinities, NaNs and denormals reach the plot as well as
  // ordinary numbers.
  float f32() {
    const std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The first byte gives a length of 0..99 (250 gives 50), enough to pass the end of a row more
  // than once. The text is shorter if the input runs out.
  std::string text() {
    std::string s;
    for (std::size_t n = u8() % 100; n > 0 && more(); --n) s += static_cast<char>(u8());
    return s;
  }

 private:
  // Borrowed, not owned: the fuzzer's buffer must outlive this reader.
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The text cursor as the grid's rules move it.
struct Cursor {
  int row, column;
  // The last column has been filled and the move to the next row is still owed. The column stays
  // at its maximum until the next character or new line.
  bool wrap;

  // Row 3 goes to row 4, while rows 24 and 25 both go to row 24. A new line therefore never leads
  // into row 25; the cursor has to be placed there.
  void new_line() {
    column = 1;
    wrap = false;
    row = row >= ChartScreen::kWindowLastRow ? ChartScreen::kWindowLastRow : row + 1;
  }
  // Where the next character goes; the cursor then moves past it.
  std::pair<int, int> put() {
    // The owed new line comes first, so the character after a full row lands in column 1 of the
    // next one.
    if (wrap) new_line();
    const std::pair<int, int> cell{row, column};
    // From column 39, two characters fill columns 39 and 40 and leave the cursor at 40 with the
    // wrap pending; the third starts the next row.
    if (column < ChartScreen::kColumns) ++column; else wrap = true;
    return cell;
  }
};

Cursor cursor_of(const ChartScreen& s) { return {s.cursor_row(), s.cursor_column(), s.wrap_pending()}; }
bool same(const Cursor& a, const Cursor& b) { return a.row == b.row && a.column == b.column && a.wrap == b.wrap; }

// Cells count from 1 and pixels from 0: row 2, column 3 covers x 16..23 and y 8..15. Pixels
// without ink must be 0, so a character also has to erase what was under it.
bool cell_shows(const ChartScreen& screen, std::pair<int, int> cell, std::uint8_t code, std::uint8_t colour) {
  const auto& rows = glyph(code);
  for (int dy = 0; dy < kCell; ++dy)
    for (int dx = 0; dx < kCell; ++dx) {
      // The highest bit of a glyph row is its leftmost pixel.
      const bool ink = (rows[dy] >> (7 - dx)) & 1;
      if (screen.pixel((cell.second - 1) * kCell + dx, (cell.first - 1) * kCell + dy) != (ink ? colour : 0)) return false;
    }
  return true;
}

// 2.5 gives 2 and 3.5 gives 4. A NaN stays a NaN, which the range test in the plot case relies on.
double nearest_even(float v) {
  const double d = v;
  const double r = std::nearbyint(d);  // the default rounding: to nearest, ties to even
  return r;
}

// The end row is exclusive: 192, 200 compares rows 192..199.
bool rows_equal(const Picture& a, const Picture& b, int from_row, int to_row) {
  return std::memcmp(a.data() + from_row * kWidth, b.data() + from_row * kWidth,
                     static_cast<std::size_t>((to_row - from_row) * kWidth)) == 0;
}

void check_cursor(const ChartScreen& screen, const Cursor& expected, int op) {
  if (!same(cursor_of(screen), expected)) fail("the text cursor did not move as the grid's rules say", op);
}

void run(Args& in) {
  static ChartScreen screen;
  // The static screen survives from one input to the next. Resetting it here makes a failure
  // depend on the current input alone.
  screen = ChartScreen();
  screen.enter_chart_mode();
  testing::NullDisplay display(true);
  display.open();
  QuietConsole console;
  ConsoleEcho out(console, screen, display);

  Picture before;
  for (int step = 0; in.more() && step < 256; ++step) {
    const int op = in.u8() % 14;
    // The snapshots must precede the switch: both the operation's own checks and the shared ones
    // measure change against them.
    std::memcpy(before.data(), screen.pixels(), before.size());
    const auto palette_before = screen.palette();
    const std::uint64_t generation_before = screen.generation();
    const Cursor start = cursor_of(screen);
    const std::uint8_t colour_before = screen.text_colour();
    ErrorNumber raised = 0;
    // Each case sets this before its call, because a raised error jumps straight to the handler
    // and skips the rest of the case.
    ErrorNumber allowed = 0;  // the error this call must raise, 0 for none
    // Writing reaches row 25 only if the cursor already stands there, so this start value suits
    // the text operations. Cases that know better overwrite it.
    bool may_draw_row_25 = start.row == ChartScreen::kRows;

    try {
      switch (op) {
        case 0: {
          const std::int16_t entry = in.i16();
          const std::uint32_t bits_in = in.u32();
          // Half the time only the level bits, so that good colours are common.
          const auto packed = static_cast<std::int32_t>((in.u8() & 1) ? bits_in & 0x3F3F3F : bits_in);
          // -1 is accepted and leaves the palette alone. Otherwise each of the three low bytes may
          // hold at most 63 and the top byte must be 0: 0x400000 is refused because its third
          // level is 64.
          if (packed != -1 && (packed & ~0x3F3F3F) != 0) allowed = err::kIllegalFunctionCall;
          screen.set_palette_entry(entry, packed);
          const auto bits = static_cast<std::uint32_t>(packed);
          const Rgb6 want{static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8 & 0xFF),
                          static_cast<std::uint8_t>(bits >> 16 & 0xFF)};
          // Only the low byte of the entry number selects the entry, so 256 means entry 0 and -1
          // means entry 255; no entry number is an error.
          if (packed == -1 ? screen.palette() != palette_before
                           : screen.palette()[static_cast<std::uint8_t>(entry)] != want) {
            fail("the palette entry does not hold the packed colour", op);
          }
          break;
        }
        case 1: {
          // The remainder keeps its sign, giving -299..299, so both ends of the valid range 0..255
          // are crossed often.
          const std::int16_t colour = static_cast<std::int16_t>(in.i16() % 300);
          if (colour < 0 || colour > 255) allowed = err::kIllegalFunctionCall;
          screen.set_text_colour(colour);
          if (screen.text_colour() != colour) fail("the text colour was not set", op);
          break;
        }
        case 2: {
          const std::int16_t row = static_cast<std::int16_t>(in.i16() % 30), column = static_cast<std::int16_t>(in.i16() % 45);
          if (row < 1 || row > 25 || column < 1 || column > 40) allowed = err::kIllegalFunctionCall;
          screen.place_cursor(row, column);
          // Placing the cursor also cancels a pending wrap.
          if (!same(cursor_of(screen), Cursor{row, column, false})) fail("the cursor was not placed", op);
          break;
        }
        case 3: {
          const std::string text = in.text();
          Cursor expected = start;
          // A text too long for the rest of the row starts on a new one, unless it already begins
          // in column 1. From column 31 ten characters fit, so ten stay and eleven move down.
          if (text.size() > static_cast<std::size_t>(ChartScreen::kColumns + 1 - start.column) && start.column != 1) {
            expected.new_line();
          }
          std::vector<std::pair<int, int>> cells;
          for (char c : text) {
            (void)c;
            cells.push_back(expected.put());
          }
          // The closing new line absorbs a pending wrap: 40 characters from row 3, column 1 end at
          // row 4, column 1, with no empty row between.
          expected.new_line();
          screen.write_text_line(text);
          check_cursor(screen, expected, op);
          // Only the last row's characters are sure not to have scrolled away.
          if (!text.empty() && expected.row < ChartScreen::kWindowLastRow &&
              !cell_shows(screen, cells.back(), static_cast<std::uint8_t>(text.back()), colour_before)) {
            // A cursor that ends above row 24 proves that no new line scrolled, so the recorded
            // cell still holds the character.
            fail("the last character is not drawn where it belongs", op);
          }
          break;
        }
        case 4: {
          const std::uint8_t code = in.u8();
          Cursor expected = start;
          const auto cell = expected.put();
          // Judged by the cell, not the starting row: with a wrap pending on row 25 the character
          // goes to row 24, and row 25 must stay as it was.
          may_draw_row_25 = cell.first == ChartScreen::kRows;
          screen.write_char(code);
          if (!same(cursor_of(screen), expected)) fail("write char moved the cursor wrongly", op);
          if (!cell_shows(screen, cell, code, colour_before)) fail("the character's glyph is not in its cell", op);
          break;
        }
        case 5: {
          screen.new_line();
          Cursor expected = start;
          // With a wrap pending this is still a single step down, not two.
          expected.new_line();
          if (!same(cursor_of(screen), expected)) fail("new line moved the cursor wrongly", op);
          Picture after;
          std::memcpy(after.data(), screen.pixels(), after.size());
          // Scrolling copies 184 pixel rows: 8..191 land on 0..183.
          if (start.row >= ChartScreen::kWindowLastRow) {
            // The window moves up one text row; row 25 stays.
            if (std::memcmp(after.data(), before.data() + 8 * kWidth, 184 * kWidth) != 0) fail("the scroll moved the wrong rows", op);
            for (int i = 184 * kWidth; i < 192 * kWidth; ++i)
              if (after[i] != 0) fail("the scroll did not clear the last window row", op);
            if (!rows_equal(before, after, 192, 200)) fail("the scroll touched row 25", op);
          } else if (after != before) {
            fail("a new line without a scroll changed pixels", op);
          }
          may_draw_row_25 = false;
          break;
        }
        case 6:
        case 7: {
          float x, y;
          if (op == 6) {
            x = in.f32();
            y = in.f32();
          } else {
            // Raw float bits seldom land on the screen. These whole numbers, within -399..399 and
            // -259..259, often do.
            x = static_cast<float>(in.i16() % 400);
            y = static_cast<float>(in.i16() % 260);
          }
          const std::int16_t colour = in.i16();
          const double rx = nearest_even(x), ry = nearest_even(y);
          // The range is tested after rounding: 32767.4 fits, but 32767.5 rounds to 32768 and
          // overflows. A NaN fails the comparisons and so counts as overflow too.
          const bool fits = rx >= -32768 && rx <= 32767 && ry >= -32768 && ry <= 32767;
          if (!fits) allowed = err::kOverflow;
          // -0.5 rounds to negative zero, which passes as 0, so the point is drawn in the first
          // column or row.
          const bool on_screen = fits && rx >= 0 && rx < kWidth && ry >= 0 && ry < ChartScreen::kHeight;
          may_draw_row_25 = on_screen && ry >= 192;
          screen.plot_point(x, y, colour);
          Picture expected = before;
          // The colour is cut to its low byte without an error: 257 plots 1 and -1 plots 255.
          if (on_screen) expected[static_cast<std::size_t>(ry) * kWidth + static_cast<std::size_t>(rx)] = static_cast<std::uint8_t>(colour);
          if (std::memcmp(expected.data(), screen.pixels(), expected.size()) != 0) fail("the plot changed other pixels than its own", op);
          break;
        }
        case 8:
          screen.enter_chart_mode();
          // Entering the mode may change any pixel, so row 25 is exempt here and only the shared
          // checks apply.
          may_draw_row_25 = true;
          break;
        case 9:
          screen.leave_chart_mode();
          screen.enter_chart_mode();
          may_draw_row_25 = true;
          break;
        case 10:
          // No cursor or picture is predicted for echoed text; the shared checks alone judge it.
          out.write(in.text());
          break;
        case 11:
        case 12: {
          // Kept within rows 1..25 and columns 1..40, since no error is expected from these calls.
          const int row = in.u8() % 25 + 1, column = in.u8() % 40 + 1;
          const std::uint8_t code = in.u8(), colour = in.u8();
          may_draw_row_25 = row == ChartScreen::kRows;
          if (op == 11) {
            screen.draw_cell(row, column, code, colour);
            if (!cell_shows(screen, {row, column}, code, colour)) fail("draw cell did not paint the glyph", op);
          } else {
            screen.invert_cell(row, column, colour);
          }
          break;
        }
        case 13: {
          const int row = in.u8() % 25 + 1, column = in.u8() % 40 + 1;
          const bool wrap = in.u8() & 1;
          // This can leave a wrap pending in any column, a state that ordinary writing reaches
          // only in the last one. Later steps then start from it.
          screen.set_cursor_raw(row, column, wrap);
          break;
        }
      }
    } catch (const RaisedError& e) {
      raised = e.number();
    } catch (...) {
      fail("something other than a raised error escaped", op);
    }

    // Catches both directions: an error that was not due, and a due error that never came.
    if (raised != allowed) {
      std::fprintf(stderr, "raised %u, expected %u\n", raised, allowed);
      fail("the wrong error (or none, or one where none was due)", op);
    }
    if (raised != 0) {
      if (std::memcmp(before.data(), screen.pixels(), before.size()) != 0 || screen.palette() != palette_before ||
          !same(cursor_of(screen), start) || screen.text_colour() != colour_before) {
        fail("a failing call changed the screen", op);
      }
    }
    if (screen.cursor_row() < 1 || screen.cursor_row() > ChartScreen::kRows || screen.cursor_column() < 1 ||
        screen.cursor_column() > ChartScreen::kColumns) {
      fail("the text cursor left the grid", op);
    }
    for (const Rgb6& c : screen.palette())
      if (c.r > 63 || c.g > 63 || c.b > 63) fail("a palette level above 63", op);
    // One-way rule: a change needs a higher generation, but the generation may also rise when
    // nothing changed.
    const bool changed = std::memcmp(before.data(), screen.pixels(), before.size()) != 0 || screen.palette() != palette_before;
    if (changed && screen.generation() <= generation_before) fail("the picture changed but its generation did not", op);
    if (!may_draw_row_25 && std::memcmp(before.data() + 192 * kWidth, screen.pixels() + 192 * kWidth, 8 * kWidth) != 0) {
      fail("row 25 changed", op);
    }
  }
}

}  // namespace
}  // namespace ornavel

// An empty input still sets up the screen and display but performs no operation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ornavel::Args in(data, size);
  ornavel::run(in);
  return 0;
}
