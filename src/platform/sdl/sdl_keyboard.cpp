#include "platform/sdl/sdl_keyboard.hpp"

#include "platform/posix/cp437.hpp"
#include "platform/posix/posix_signals.hpp"
#include "platform/posix/posix_terminal.hpp"
#include "platform/sdl/sdl_front_end.hpp"
#include "runctl/error.hpp"

namespace ornavel {
namespace {

// The keys one window input makes, appended in order.
void take_input(const WindowInput& input, std::deque<KeyEvent>& keys) {
  if (input.kind == WindowInput::Kind::kKey) {
    if (input.key) keys.push_back(*input.key);
    return;
  }
  for (const auto& code : cp437_codes(input.text)) {
    keys.push_back(code ? KeyEvent::character(*code) : KeyEvent::of(KeyKind::kOther));
  }
}

}  // namespace

void StdinKeys::read_available(std::deque<KeyEvent>& keys) {
  std::uint8_t buffer[4096];
  const terminal::ReadResult result = terminal::read_stdin(buffer, sizeof buffer);
  for (std::size_t i = 0; i < result.count; ++i) {
    if (auto key = decoder_.feed(buffer[i])) keys.push_back(*key);
  }
  if (result.end) end_ = true;
}

void DesktopKeyboard::drop_waiting_keys() {
  queue_.clear();
  while (signals::take_interrupt()) {
  }
  window_.drop_input();
  terminal::discard_typed_ahead();
}

KeyEvent DesktopKeyboard::wait_for(Wait how) {
  // The key pause hands out no key: what the queue holds stays for the
  // prompt, and a display already lost needs no error of its own (the
  // program is ending).
  const bool pause = how.window == FromWindow::kAnyPress;
  // Ctrl-C on the terminal comes after the window's keys typed before it,
  // where the window's keys count.
  const bool window_keys_first = how.window == FromWindow::kKeys;
  for (;;) {
    if (signals::quit_requested()) return KeyEvent::of(KeyKind::kQuit);
    if (window_.connection_lost()) {
      if (pause) return KeyEvent::of(KeyKind::kQuit);
      raise_error(err::kDisplayLost);
    }
    if (!pause && !queue_.empty()) {
      const KeyEvent key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (window_.closed()) return KeyEvent::of(KeyKind::kQuit);
    if (how.stdin == FromStdin::kKeys && stdin_.at_end()) return KeyEvent::of(KeyKind::kEndOfInput);
    if (!window_keys_first && signals::take_interrupt()) return KeyEvent::of(KeyKind::kCtrlC);
    const bool window = window_.is_open();
    if (window) {
      // Keys typed while nothing read them are still in SDL's queue, in order:
      // taken one input at a time where they become keys, else all at once.
      WindowInput input;
      while ((!window_keys_first || queue_.empty()) && window_.next_input(input)) {
        if (window_keys_first) take_input(input, queue_);
        if (pause && input.fresh_press) return KeyEvent::of(KeyKind::kOther);
      }
      if ((window_keys_first && !queue_.empty()) || window_.closed() || window_.connection_lost()) continue;
    }
    if (window_keys_first && signals::take_interrupt()) return KeyEvent::of(KeyKind::kCtrlC);
    if (window) window_.refresh();
    const bool watch_stdin = how.stdin != FromStdin::kNothing;
    if (!window_.wait(watch_stdin) || !watch_stdin) continue;
    if (how.stdin == FromStdin::kKeys) {
      stdin_.read_available(queue_);
      continue;
    }
    std::uint8_t bytes[64];  // an escape sequence is one key: take it whole
    const terminal::ReadResult result = terminal::read_stdin(bytes, sizeof bytes);
    if (result.count > 0 || result.end) return KeyEvent::of(KeyKind::kOther);
  }
}

void DesktopKeyboard::bell() {
  if (!window_.ring_bell()) bell_.ring();
}

void DesktopKeyboard::wait_any_key() {
  if (window_.closed() || signals::quit_requested()) return;
  terminal::KeyByKeyMode key_by_key;  // restores the terminal on every way out
  wait_for({FromWindow::kAnyPress, key_by_key.active() ? FromStdin::kAnyBytes : FromStdin::kNothing});
}

KeyEvent WindowKeyboard::wait_key() {
  // Without an open window the terminal's lines are read instead.
  if (!window_.is_open()) return wait_for({FromWindow::kNothing, FromStdin::kKeys});
  return wait_for({FromWindow::kKeys, FromStdin::kNothing});
}

KeyEvent StdinKeyboard::wait_key() { return wait_for({FromWindow::kNothing, FromStdin::kKeys}); }

std::unique_ptr<Keyboard> make_desktop_keyboard(SdlFrontEnd& window, bool window_input) {
  if (window_input || terminal::stdin_is_terminal()) return std::make_unique<WindowKeyboard>(window);
  return std::make_unique<StdinKeyboard>(window);
}

}  // namespace ornavel
