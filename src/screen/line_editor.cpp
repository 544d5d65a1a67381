#include "screen/line_editor.hpp"

#include <algorithm>

namespace ornavel {

namespace {

constexpr int kColumns = ChartScreen::kColumns;
constexpr std::size_t kNothingChanged = static_cast<std::size_t>(-1);
constexpr std::size_t kTabStop = 8;

}  // namespace

LineEditor::LineEditor(ChartScreen& screen)
    : screen_(screen),
      start_row_(screen.cursor_row()),
      // A pending wrap means the first character goes to the next row.
      start_offset_(screen.wrap_pending() ? kColumns : screen.cursor_column() - 1) {
  line_.reserve(kMaxLength);
  show_cursor();
}

LineEditor::Spot LineEditor::cell_of(std::size_t index) const {
  const int cells = start_offset_ + static_cast<int>(index);
  // The line lives inside the text window; the clamp only keeps an odd start
  // on the bottom row from leaving the grid.
  const int row = std::clamp(start_row_ + cells / kColumns, 1, ChartScreen::kRows);
  return {row, cells % kColumns + 1, false};
}

LineEditor::Spot LineEditor::spot_before(std::size_t index) const {
  const int cells = start_offset_ + static_cast<int>(index);
  if (cells > 0 && cells % kColumns == 0) {
    const int row = std::clamp(start_row_ + cells / kColumns - 1, 1, ChartScreen::kRows);
    return {row, kColumns, true};
  }
  return cell_of(index);
}

LineEditor::Spot LineEditor::resting_spot() const {
  // On a character the cursor sits on its cell; at the end it stands where the
  // next character would be written from.
  return position_ < line_.size() ? cell_of(position_) : spot_before(line_.size());
}

void LineEditor::show_cursor() {
  cursor_cell_ = {screen_.cursor_row(), screen_.cursor_column(), false};
  screen_.invert_cell(cursor_cell_.row, cursor_cell_.column, screen_.text_colour());
  cursor_shown_ = true;
}

void LineEditor::hide_cursor() {
  if (!cursor_shown_) return;
  // A second exclusive or gives the cell back exactly as it was.
  screen_.invert_cell(cursor_cell_.row, cursor_cell_.column, screen_.text_colour());
  cursor_shown_ = false;
}

bool LineEditor::put_char(std::uint8_t code, std::size_t& first_changed) {
  const bool grows = insert_ || position_ == line_.size();
  if (grows && line_.size() >= kMaxLength) return false;
  if (grows) {
    line_.insert(line_.begin() + static_cast<std::ptrdiff_t>(position_), static_cast<char>(code));
  } else {
    line_[position_] = static_cast<char>(code);
  }
  first_changed = std::min(first_changed, position_);
  ++position_;
  return true;
}

void LineEditor::redraw(std::size_t from, std::size_t old_length) {
  const Spot start = spot_before(from);
  screen_.set_cursor_raw(start.row, start.column, start.wrap_pending);
  for (std::size_t i = from; i < line_.size(); ++i) {
    screen_.write_char(static_cast<std::uint8_t>(line_[i]));
    // The character just written stands on the cursor's row; when the write
    // scrolled the window, the line's start row moved up with it.
    start_row_ = screen_.cursor_row() - (start_offset_ + static_cast<int>(i)) / kColumns;
  }
  for (std::size_t i = line_.size(); i < old_length; ++i) {
    const Spot cell = cell_of(i);
    screen_.draw_cell(cell.row, cell.column, ' ', 0);
  }
}

LineEditor::Status LineEditor::feed(KeyEvent key, bool& bell) {
  bell = false;
  hide_cursor();
  const std::size_t old_length = line_.size();
  std::size_t first_changed = kNothingChanged;

  switch (key.kind) {
    case KeyKind::kEnter:
      // The text cursor stays at the editing position: the new line that
      // follows starts from the row it stands on, even inside a wrapped line.
      return Status::kDone;
    case KeyKind::kCtrlC:
    case KeyKind::kCtrlBreak:
      finish();
      return Status::kBreak;
    case KeyKind::kChar:
      bell = key.code < 32 || !put_char(key.code, first_changed);
      break;
    case KeyKind::kTab: {
      const std::size_t stop = (position_ / kTabStop + 1) * kTabStop;
      while (position_ < stop && !bell) bell = !put_char(' ', first_changed);
      break;
    }
    case KeyKind::kBackspace:
      if (position_ > 0) {
        --position_;
        line_.erase(position_, 1);
        first_changed = position_;
      }
      break;
    case KeyKind::kDelete:
      if (position_ < line_.size()) {
        line_.erase(position_, 1);
        first_changed = position_;
      }
      break;
    case KeyKind::kEscape:
      if (!line_.empty()) first_changed = 0;
      line_.clear();
      position_ = 0;
      break;
    case KeyKind::kLeft:
      if (position_ > 0) --position_;
      break;
    case KeyKind::kRight:
      if (position_ < line_.size()) ++position_;
      break;
    case KeyKind::kHome:
      position_ = 0;
      break;
    case KeyKind::kEnd:
      position_ = line_.size();
      break;
    case KeyKind::kInsert:
      insert_ = !insert_;
      break;
    default:  // keys the editor does not use
      bell = true;
      break;
  }

  if (first_changed != kNothingChanged) redraw(first_changed, old_length);
  const Spot rest = resting_spot();
  screen_.set_cursor_raw(rest.row, rest.column, rest.wrap_pending);
  show_cursor();
  return Status::kMore;
}

void LineEditor::finish() {
  hide_cursor();
  const Spot end = spot_before(line_.size());
  screen_.set_cursor_raw(end.row, end.column, end.wrap_pending);
}

}  // namespace ornavel
