// The exit prompt's line editor and the one-item check on arbitrary keys.
//
// Input: two bytes for the row and column where editing starts, one for the
// text colour, then one byte per key (fuzz_keys.hpp).
//
// Properties:
// - the line never holds more than 255 characters and the editing position
//   stays within it; the text cursor stays on the grid;
// - pixel rows 192..199 (text row 25, outside the text window) never change;
// - after every key the line's characters are drawn, in order, in the cells
//   that follow from where the text cursor rests, and a key that does nothing
//   but ring the bell leaves every pixel as it was;
// - the one-item check passes a line with no comma outside quotes and fails
//   one with such a comma, and its item is a piece of the line;
// - read answer line over the same keys ends with an item, a break, a quit or
//   "Input past end of file", never anything else.
#include <array>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_keys.hpp"
#include "runctl/error.hpp"
#include "runctl/trap.hpp"
#include "screen/chart_screen.hpp"
#include "screen/font.hpp"
#include "screen/answer_line.hpp"
#include "screen/line_editor.hpp"

namespace ornavel {
namespace {

constexpr int kCell = 8;
constexpr int kBottomRowStart = 192 * ChartScreen::kWidth;
constexpr std::size_t kBottomRowSize = 8 * ChartScreen::kWidth;
using Picture = std::array<std::uint8_t, ChartScreen::kWidth * ChartScreen::kHeight>;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}
void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

Picture picture_of(const ChartScreen& screen) {
  Picture p;
  std::memcpy(p.data(), screen.pixels(), p.size());
  return p;
}

// A chart screen with something in every part, row 25 included, so that a
// stray write or a wrong scroll shows.
void paint(ChartScreen& screen, std::uint8_t seed) {
  screen.enter_chart_mode();
  for (int y = 0; y < ChartScreen::kHeight; y += (y >= 192 ? 1 : 7)) {
    for (int x = (y * 3 + seed) % 5; x < ChartScreen::kWidth; x += 5) {
      screen.plot_point(static_cast<float>(x), static_cast<float>(y), static_cast<std::int16_t>((x ^ y ^ seed) & 0xFF));
    }
  }
}

bool cell_shows(const ChartScreen& screen, int row, int column, std::uint8_t code, std::uint8_t colour) {
  const auto& rows = glyph(code);
  for (int dy = 0; dy < kCell; ++dy) {
    for (int dx = 0; dx < kCell; ++dx) {
      const bool ink = (rows[dy] >> (7 - dx)) & 1;
      if (screen.pixel((column - 1) * kCell + dx, (row - 1) * kCell + dy) != (ink ? colour : 0)) return false;
    }
  }
  return true;
}

void check_cursor_on_grid(const ChartScreen& screen) {
  check(screen.cursor_row() >= 1 && screen.cursor_row() <= ChartScreen::kRows && screen.cursor_column() >= 1 &&
            screen.cursor_column() <= ChartScreen::kColumns,
        "the text cursor left the grid");
}

// Character i of the line stands in the cell i - position after the cell of
// the editing position, which is where the text cursor rests (at the end of
// the line the cursor may rest in column 40 with a wrap pending instead).
void check_line_drawn(const ChartScreen& screen, const LineEditor& editor) {
  const std::string_view line = editor.line();
  const int position = static_cast<int>(editor.position());
  int at = (screen.cursor_row() - 1) * ChartScreen::kColumns + screen.cursor_column() - 1;
  if (editor.position() == line.size() && screen.wrap_pending()) ++at;
  const int first = at - position;
  for (int i = 0; i < static_cast<int>(line.size()); ++i) {
    const int cell = first + i;
    const int row = cell / ChartScreen::kColumns + 1;
    const int column = cell % ChartScreen::kColumns + 1;
    check(row >= 1 && row <= ChartScreen::kWindowLastRow, "a character of the line lies outside the text window");
    if (row == screen.cursor_row() && column == screen.cursor_column()) continue;  // the input cursor
    if (!cell_shows(screen, row, column, static_cast<std::uint8_t>(line[i]), screen.text_colour())) {
      fail("a character of the line is not drawn where it belongs");
    }
  }
}

void check_one_item(std::string_view line) {
  std::string item;
  const bool passed = one_item_check(line, item);
  check(line.find(item) != std::string_view::npos, "the item is not a piece of the line");
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    check(passed && item.empty(), "a blank line is not one empty item");
  } else if (line[start] != '"') {
    check(passed == (line.find(',') == std::string_view::npos), "an unquoted line passed with a comma or failed without");
    check(item.empty() || item.back() != ' ', "an unquoted item kept its trailing spaces");
  } else {
    const std::size_t close = line.find('"', start + 1);
    const bool only_spaces_after =
        close == std::string_view::npos || line.find_first_not_of(' ', close + 1) == std::string_view::npos;
    check(passed == only_spaces_after, "a quoted item judged wrongly");
  }
}

// The editor fed key by key, a new line started after each ENTER or break as
// the exit prompt does.
void edit_directly(const std::uint8_t* keys, std::size_t count, int row, int column, std::uint8_t colour) {
  static ChartScreen screen;
  paint(screen, colour);
  screen.set_text_colour(colour);
  screen.set_cursor_raw(row, column, false);
  const Picture start = picture_of(screen);

  std::optional<LineEditor> editor;
  editor.emplace(screen);
  for (std::size_t i = 0; i < count; ++i) {
    const KeyEvent key = fuzz::key_of_byte(keys[i]);
    if (key.kind == KeyKind::kEndOfInput || key.kind == KeyKind::kQuit) continue;  // not the editor's
    bool bell = false;
    const LineEditor::Status status = editor->feed(key, bell);
    check(editor->line().size() <= LineEditor::kMaxLength, "the line grew past 255 characters");
    check(editor->position() <= editor->line().size(), "the editing position left the line");
    check_cursor_on_grid(screen);
    check(std::memcmp(screen.pixels() + kBottomRowStart, start.data() + kBottomRowStart, kBottomRowSize) == 0,
          "the editor drew on row 25");
    if (status != LineEditor::Status::kMore) {
      check_one_item(editor->line());
      screen.new_line();
      editor.emplace(screen);
      continue;
    }
    if (i % 8 == 0) {
      check_line_drawn(screen, *editor);
      const Picture before = picture_of(screen);
      const int cursor_row = screen.cursor_row(), cursor_column = screen.cursor_column();
      const LineEditor::Status idle = editor->feed(KeyEvent::of(KeyKind::kOther), bell);
      check(idle == LineEditor::Status::kMore && bell, "an unused key did not ring the bell");
      check(picture_of(screen) == before && screen.cursor_row() == cursor_row &&
                screen.cursor_column() == cursor_column,
            "a key that does nothing changed the screen");
    }
  }
}

// The whole answer line, with its check and "Redo from start".
void read_through_prompt(const std::uint8_t* keys, std::size_t count, int row, std::uint8_t colour) {
  static ChartScreen screen;
  paint(screen, static_cast<std::uint8_t>(colour + 1));
  screen.set_text_colour(colour);
  screen.place_cursor(static_cast<std::int16_t>(row), 1);
  const Picture start = picture_of(screen);
  fuzz::FuzzKeyboard keyboard(keys, count);
  try {
    for (;;) read_answer_line(screen, keyboard);
  } catch (const RaisedError& e) {
    check(e.number() == err::kInputPastEnd, "the answer line raised an error other than 62");
    check(keyboard.used() <= count, "keys read after the end of input");
  } catch (const BreakRequest&) {
  } catch (const QuitRequest&) {
  }
  check_cursor_on_grid(screen);
  check(std::memcmp(screen.pixels() + kBottomRowStart, start.data() + kBottomRowStart, kBottomRowSize) == 0,
        "the exit prompt drew on row 25");
}

}  // namespace
}  // namespace ornavel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ornavel;
  if (size < 3 || size > 8192) return 0;
  const int row = data[0] % ChartScreen::kWindowLastRow + 1;
  const int column = data[1] % ChartScreen::kColumns + 1;
  const std::uint8_t colour = data[2];
  edit_directly(data + 3, size - 3, row, column, colour);
  read_through_prompt(data + 3, size - 3, row, colour);
  return 0;
}
