#pragma once
// The exit prompt's line editor: one state machine fed one key at a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

class LineEditor {
 public:
  enum class Status { kMore, kDone, kBreak };
  static constexpr std::size_t kMaxLength = 255;

  // Starts an empty line at the screen's text cursor and shows the input cursor.
  explicit LineEditor(ChartScreen& screen);

  // Takes one key. kDone after ENTER, kBreak after Ctrl-C / Ctrl-Break; in both
  // cases the input cursor is hidden and the text cursor stands right after the
  // last character of the line. `bell` is set when the key rang the bell.
  Status feed(KeyEvent key, bool& bell);

  std::string_view line() const { return line_; }
  std::size_t position() const { return position_; }
  bool insert_mode() const { return insert_; }

 private:
  // (implementation's own state)
  ChartScreen& screen_;
  std::string line_;
  std::size_t position_ = 0;
  bool insert_ = false;
  int start_row_ = 0;
  int start_column_ = 0;
  bool cursor_shown_ = false;
};

// The one-item check: true when `line` holds exactly one text item, which is
// stored into `item`.
bool one_item_check(std::string_view line, std::string& item);

// "Read answer line" of the exit prompt: edits lines at the text cursor until one
// passes the one-item check ("Redo from start" otherwise) and returns its item.
// Raises 62 at the end of input; throws BreakRequest (runctl/trap.hpp) for a
// break request and QuitRequest for a quit.
std::string read_answer_line(ChartScreen& screen, Keyboard& keyboard);

}  // namespace ornavel
