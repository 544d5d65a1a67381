#pragma once
// The chart screen as a picture in memory: 320 x 200 palette indices, a
// 256-entry palette of 6-bit levels and a 40 x 25 text grid over the same
// pixels. No device here: a Display (devices/display.hpp) shows its frame().
#include <array>
#include <cstdint>
#include <string_view>

#include "devices/frame.hpp"

namespace ornavel {

class ChartScreen {
 public:
  static constexpr int kWidth = FrameView::kWidth;
  static constexpr int kHeight = FrameView::kHeight;
  static constexpr int kRows = 25;
  static constexpr int kColumns = 40;
  static constexpr int kWindowLastRow = 24;  // text window: rows 1..24

  ChartScreen();

  // The mode part of "set display mode", once the display said it can show the
  // picture: clears the pixels and homes the cursor unless already in the
  // chart mode, then loads the default palette, text colour 15, text window 1..24.
  void enter_chart_mode();
  bool in_chart_mode() const { return chart_mode_; }
  // "Restore start mode": leaves the chart mode; the picture is cleared.
  void leave_chart_mode();

  // Raise error 5 on bad arguments, as described for each.
  void set_palette_entry(std::int16_t entry, std::int32_t packed);  // -1 leaves it
  void set_text_colour(std::int16_t colour);                        // 0..255
  void place_cursor(std::int16_t row, std::int16_t column);         // 1..25, 1..40

  // Draws the text at the cursor (with the pre-line-break rule), then a new line.
  void write_text_line(std::string_view text);
  // Draws one character at the cursor in the text colour and moves right;
  // a set wrap-pending flag first makes a new line.
  void write_char(std::uint8_t code);
  // Column 1 of the next row; scrolls the text window from row 24 or 25.
  void new_line();
  // Paints the cell at (row, column) with the glyph of `code` in `colour` on colour 0.
  void draw_cell(int row, int column, std::uint8_t code, std::uint8_t colour);
  // Exclusive-or of every pixel of the cell with `colour` (the input cursor).
  void invert_cell(int row, int column, std::uint8_t colour);

  // One pixel at the rounded (x, y); error 6 outside the 16-bit range, nothing
  // drawn off the screen.
  void plot_point(float x, float y, std::int16_t colour);

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool wrap_pending() const { return wrap_pending_; }
  void set_cursor_raw(int row, int column, bool wrap_pending);  // for the line editor
  std::uint8_t text_colour() const { return text_colour_; }

  std::uint8_t pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  const std::array<Rgb6, 256>& palette() const { return palette_; }
  // Grows with every change of pixels or palette: a display redraws when it moved.
  std::uint64_t generation() const { return generation_; }
  // The picture as a display sees it; valid as long as the screen lives.
  FrameView frame() const { return {pixels_.data(), palette_.data(), &generation_}; }

 private:
  void scroll_text_window();

  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
  std::array<Rgb6, 256> palette_{};
  bool chart_mode_ = false;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  std::uint8_t text_colour_ = 15;
  std::uint64_t generation_ = 0;
};

}  // namespace ornavel
