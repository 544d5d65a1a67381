/*
 * Writes text to the console and, while the display is open and the screen is in chart mode,
 * repeats it byte by byte on the text grid, presenting the frame once at the end.
 */
#include "program/console_echo.hpp"

namespace ornavel {

void ConsoleEcho::write(std::string_view text) {
  console_.write(text);
  if (!display_.is_open() || !screen_.in_chart_mode()) return;
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\r') {
      screen_.set_cursor_raw(screen_.cursor_row(), 1, false);
    } else if (code == '\n') {
      // The carriage return before it already went to column 1.
      int column = screen_.cursor_column();
      screen_.new_line();
      // Puts the column back, so a lone line feed moves straight down.
      if (column != 1) screen_.set_cursor_raw(screen_.cursor_row(), column, false);
    } else {
      screen_.write_char(code);
    }
  }
  display_.present(screen_.frame());
}

}  // namespace ornavel
