/*
 * Keeps the chart picture as one byte per pixel, a palette index, with text drawn into the same
 * pixels as the points. Text goes from write_text_line through write_char to draw_cell, and
 * new_line moves the cursor or scrolls. The cursor is a 1-based cell plus wrap_pending_, which
 * marks a row filled to its last column. Changes to pixels or palette raise generation_; moving
 * the cursor or setting the text colour does not.
 */
#include "screen/chart_screen.hpp"

#include <algorithm>
#include <cstring>

#include "runctl/error.hpp"
#include "runctl/whole_number.hpp"
#include "screen/font.hpp"
#include "screen/palette.hpp"

namespace ornavel {
namespace {

constexpr int kCellSize = 8;
constexpr std::int32_t kPackedLevelBits = 0x003F3F3F;  // three 6-bit levels
constexpr std::int32_t kLeaveEntry = -1;

bool on_grid(int row, int column) {
  return row >= 1 && row <= ChartScreen::kRows && column >= 1 && column <= ChartScreen::kColumns;
}

// Cells are addressed by the program's own code only; a cell off the grid is a
// fault of the caller, reported rather than written out of bounds.
void check_on_grid(int row, int column) {
  // This number is above 255, so no trap takes it, unlike the error place_cursor raises.
  if (!on_grid(row, column)) raise_error(err::kInternalError);
}

}  // namespace

// A fresh screen is in the start mode.
ChartScreen::ChartScreen() { leave_chart_mode(); }

void ChartScreen::enter_chart_mode() {
  // Entering again while in chart mode keeps the picture and the cursor; only the palette and text
  // colour are reset.
  if (!chart_mode_) {
    pixels_.fill(0);
    row_ = 1;
    column_ = 1;
    wrap_pending_ = false;
    chart_mode_ = true;
  }
  palette_ = default_palette();
  text_colour_ = 15;
  ++generation_;
}

void ChartScreen::leave_chart_mode() {
  chart_mode_ = false;
  pixels_.fill(0);
  palette_ = default_palette();
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
  text_colour_ = 15;
  ++generation_;
}

void ChartScreen::set_palette_entry(std::int16_t entry, std::int32_t packed) {
  // Must come before the bit test, which -1 would fail.
  if (packed == kLeaveEntry) return;
  if ((packed & ~kPackedLevelBits) != 0) raise_error(err::kIllegalFunctionCall);
  const auto bits = static_cast<std::uint32_t>(packed);
  // The lowest byte is the first level: 0x003F0000 gives 0, 0, 63. The cast takes the entry modulo
  // 256.
  palette_[static_cast<std::uint8_t>(entry)] =
      Rgb6{static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
           static_cast<std::uint8_t>((bits >> 16) & 0xFF)};
  ++generation_;
}

void ChartScreen::set_text_colour(std::int16_t colour) {
  if (colour < 0 || colour > 255) raise_error(err::kIllegalFunctionCall);
  text_colour_ = static_cast<std::uint8_t>(colour);
}

void ChartScreen::place_cursor(std::int16_t row, std::int16_t column) {
  if (!on_grid(row, column)) raise_error(err::kIllegalFunctionCall);
  row_ = row;
  column_ = column;
  wrap_pending_ = false;
}

void ChartScreen::set_cursor_raw(int row, int column, bool wrap_pending) {
  check_on_grid(row, column);
  row_ = row;
  column_ = column;
  wrap_pending_ = wrap_pending;
}

void ChartScreen::write_text_line(std::string_view text) {
  // A text that does not fit the rest of the row starts on a row of its own,
  // unless it already starts at the left edge.
  const auto room = static_cast<std::size_t>(kColumns + 1 - column_);
  // With five cells left, a text of six starts on the next row. A text longer than a whole row
  // still wraps in write_char.
  if (text.size() > room && column_ != 1) new_line();
  for (const char c : text) write_char(static_cast<std::uint8_t>(c));
  new_line();
}

void ChartScreen::write_char(std::uint8_t code) {
  if (wrap_pending_) new_line();
  draw_cell(row_, column_, code, text_colour_);
  if (column_ < kColumns) {
    ++column_;
  } else {
    // The wrap waits for the next character, so a text that exactly fills a row is followed by one
    // line end, not two.
    wrap_pending_ = true;
  }
}

void ChartScreen::new_line() {
  column_ = 1;
  wrap_pending_ = false;
  // A cursor below the text window also lands here and is brought back to the window's last row.
  if (row_ >= kWindowLastRow) {
    row_ = kWindowLastRow;
    scroll_text_window();
  } else {
    ++row_;
  }
}

void ChartScreen::scroll_text_window() {
  // Rows 2..24 of the window move up one text row; row 25 lies outside it.
  constexpr int kWindowPixelRows = kWindowLastRow * kCellSize;
  std::uint8_t* top = pixels_.data();
  // Source and target overlap, hence memmove. With 24 rows, 184 of the 192 pixel rows move up by
  // 8.
  std::memmove(top, top + kCellSize * kWidth,
               static_cast<std::size_t>((kWindowPixelRows - kCellSize) * kWidth));
  std::fill(top + (kWindowPixelRows - kCellSize) * kWidth, top + kWindowPixelRows * kWidth,
            std::uint8_t{0});
  ++generation_;
}

void ChartScreen::draw_cell(int row, int column, std::uint8_t code, std::uint8_t colour) {
  check_on_grid(row, column);
  const auto& rows = glyph(code);
  const int x0 = (column - 1) * kCellSize;
  const int y0 = (row - 1) * kCellSize;
  for (int dy = 0; dy < kCellSize; ++dy) {
    std::uint8_t* line = &pixels_[(y0 + dy) * kWidth + x0];
    for (int dx = 0; dx < kCellSize; ++dx) {
      // The highest bit is the leftmost pixel: 0x81 inks the first and last. The other pixels
      // become 0, so a cell replaces what was under it.
      const bool ink = (rows[dy] >> (7 - dx)) & 1;
      line[dx] = ink ? colour : std::uint8_t{0};
    }
  }
  ++generation_;
}

void ChartScreen::invert_cell(int row, int column, std::uint8_t colour) {
  check_on_grid(row, column);
  const int x0 = (column - 1) * kCellSize;
  const int y0 = (row - 1) * kCellSize;
  for (int dy = 0; dy < kCellSize; ++dy) {
    std::uint8_t* line = &pixels_[(y0 + dy) * kWidth + x0];
    // XOR undoes itself, so a second call with the same colour restores the cell.
    for (int dx = 0; dx < kCellSize; ++dx) line[dx] ^= colour;
  }
  ++generation_;
}

void ChartScreen::plot_point(float x, float y, std::int16_t colour) {
  // Ties go to the even number, so 2.5 plots at 2 and -0.5 at 0. A value beyond 16 bits raises
  // Overflow, while one that fits but lies off the picture is silently dropped below.
  const int px = to_int16(x);
  const int py = to_int16(y);
  if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) return;
  pixels_[py * kWidth + px] = static_cast<std::uint8_t>(colour);
  ++generation_;
}

}  // namespace ornavel
