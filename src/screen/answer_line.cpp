#include "screen/answer_line.hpp"

#include <string>

#include "runctl/error.hpp"
#include "runctl/trap.hpp"
#include "screen/line_editor.hpp"

namespace ornavel {

namespace {

// Edits one line at the text cursor until ENTER; the editor then holds it.
void edit_until_enter(LineEditor& editor, Keyboard& keyboard) {
  for (;;) {
    const KeyEvent key = keyboard.wait_key();
    if (key.kind == KeyKind::kEndOfInput) {
      editor.finish();
      raise_error(err::kInputPastEnd);
    }
    if (key.kind == KeyKind::kQuit) {
      editor.finish();
      throw QuitRequest{};
    }
    bool bell = false;
    const LineEditor::Status status = editor.feed(key, bell);
    if (bell) keyboard.bell();
    if (status == LineEditor::Status::kBreak) {
      keyboard.flush();
      throw BreakRequest{};
    }
    if (status == LineEditor::Status::kDone) return;
  }
}

}  // namespace

std::string read_answer_line(ChartScreen& screen, Keyboard& keyboard) {
  // The prompt is empty and no "? " follows it, so each line is edited right
  // at the text cursor: row 21 at first, below "Redo from start" later.
  for (;;) {
    LineEditor editor(screen);
    edit_until_enter(editor, keyboard);
    screen.new_line();
    std::string item;
    if (one_item_check(editor.line(), item)) return item;
    screen.new_line();
    screen.write_text_line("Redo from start");
  }
}

}  // namespace ornavel
