#pragma once
// The exit prompt's line editor: one state machine fed one key at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/keys.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

class LineEditor {
 public:
  enum class Status { kMore, kDone, kBreak };
  static constexpr std::size_t kMaxLength = 255;

  // Starts an empty line at the screen's text cursor and shows the input cursor.
  explicit LineEditor(ChartScreen& screen);

  // Takes one key. kDone after ENTER, kBreak after Ctrl-C / Ctrl-Break; in both
  // cases the input cursor is hidden. After ENTER the text cursor stays where
  // it stood for the editing position; after a break it stands right after the
  // last character of the line. `bell` is set when the key rang the bell.
  Status feed(KeyEvent key, bool& bell);

  // Ends editing without ENTER (end of input, a quit): the input cursor is
  // hidden and the text cursor stands right after the last character.
  void finish();

  std::string_view line() const { return line_; }
  std::size_t position() const { return position_; }
  bool insert_mode() const { return insert_; }

 private:
  struct Spot {
    int row;
    int column;
    bool wrap_pending;
  };

  // The cell that holds character `index` of the line.
  Spot cell_of(std::size_t index) const;
  // The text cursor from which writing puts a character into cell_of(index):
  // after a full row that is column 40 of the row above, wrap pending.
  Spot spot_before(std::size_t index) const;
  // Where the text cursor rests while the editing position is `position_`.
  Spot resting_spot() const;

  // Types one character at the editing position; false (nothing done) when the
  // line would grow past kMaxLength. `first_changed` is lowered to its index.
  bool put_char(std::uint8_t code, std::size_t& first_changed);
  // Draws the line from `from` to its end, blanks the cells of the old, longer
  // line, and follows the line's start row when the text window scrolls.
  void redraw(std::size_t from, std::size_t old_length);
  void show_cursor();
  void hide_cursor();

  ChartScreen& screen_;
  std::string line_;
  std::size_t position_ = 0;
  bool insert_ = false;
  int start_row_ = 0;     // moves up by one with every scroll of the text window
  int start_offset_ = 0;  // cells before the first character on its row (0..40)
  bool cursor_shown_ = false;
  Spot cursor_cell_{};    // the cell that is inverted while cursor_shown_
};

}  // namespace ornavel
