#include "platform/sdl/sdl_keyboard.hpp"

#include <SDL.h>

#include "platform/posix/cp437.hpp"
#include "platform/posix/posix_signals.hpp"
#include "platform/posix/posix_terminal.hpp"
#include "platform/sdl/sdl_front_end.hpp"
#include "platform/sdl/sdl_key_map.hpp"
#include "runctl/error.hpp"

namespace ornavel {
namespace {

// The window's display went away: nothing to wait in any more. An error of
// the environment, never trapped: the program ends with its fatal report.
void check_display(const SdlFrontEnd& window) {
  if (window.connection_lost()) raise_error(err::kDisplayLost);
}

// The keys one window input event makes, appended in order.
void take_input(const SDL_Event& event, std::deque<KeyEvent>& keys) {
  if (event.type == SDL_KEYDOWN) {
    if (auto key = key_of(event.key.keysym)) keys.push_back(*key);
  } else if (event.type == SDL_TEXTINPUT) {
    for (const auto& code : cp437_codes(event.text.text)) {
      keys.push_back(code ? KeyEvent::character(*code) : KeyEvent::of(KeyKind::kOther));
    }
  }
}

// A key pressed anew that is a key of its own: what the key pause waits for.
bool is_fresh_press(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
         !is_modifier_or_lock(event.key.keysym.sym);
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

bool DesktopKeyboard::quitting() const { return window_.closed() || signals::quit_requested(); }

void DesktopKeyboard::drop_waiting_keys() {
  queue_.clear();
  while (signals::take_interrupt()) {
  }
  window_.drop_input();
  terminal::discard_typed_ahead();
}

std::optional<KeyEvent> DesktopKeyboard::ready_key() {
  if (signals::quit_requested()) return KeyEvent::of(KeyKind::kQuit);
  check_display(window_);
  if (!queue_.empty()) {
    const KeyEvent key = queue_.front();
    queue_.pop_front();
    return key;
  }
  if (window_.closed()) return KeyEvent::of(KeyKind::kQuit);
  return std::nullopt;
}

KeyEvent DesktopKeyboard::wait_stdin_key() {
  for (;;) {
    if (std::optional<KeyEvent> key = ready_key()) return *key;
    if (stdin_.at_end()) return KeyEvent::of(KeyKind::kEndOfInput);
    if (signals::take_interrupt()) return KeyEvent::of(KeyKind::kCtrlC);
    const bool window = window_.is_open();
    if (window) {
      // Only the window's own events count here; its keys are dropped.
      SDL_Event event;
      while (window_.next_input(event)) {
      }
      if (window_.closed()) continue;
      window_.refresh();
    }
    if (window_.wait(true)) stdin_.read_available(queue_);
  }
}

void DesktopKeyboard::wait_any_key() {
  if (quitting()) return;
  terminal::KeyByKeyMode key_by_key;  // restores the terminal on every way out
  for (;;) {
    if (signals::quit_requested()) return;
    if (window_.connection_lost()) return;  // the program is ending already
    if (signals::take_interrupt()) return;  // Ctrl-C on the terminal is a key like any other
    const bool window = window_.is_open();
    if (window) {
      SDL_Event event;
      while (window_.next_input(event)) {
        if (is_fresh_press(event)) return;
      }
      if (window_.closed()) return;
      window_.refresh();
    }
    if (window_.wait(key_by_key.active()) && key_by_key.active()) {
      std::uint8_t bytes[64];  // an escape sequence is one key: take it whole
      const terminal::ReadResult result = terminal::read_stdin(bytes, sizeof bytes);
      if (result.count > 0 || result.end) return;
    }
  }
}

KeyEvent WindowKeyboard::wait_key() {
  for (;;) {
    if (std::optional<KeyEvent> key = ready_key()) return *key;
    if (!window_.is_open()) return wait_stdin_key();  // no window: the terminal's lines
    // Keys typed while nothing read them are still in SDL's queue, in order.
    SDL_Event event;
    while (queue_.empty() && window_.next_input(event)) take_input(event, queue_);
    if (!queue_.empty() || window_.closed()) continue;
    if (signals::take_interrupt()) return KeyEvent::of(KeyKind::kCtrlC);
    window_.refresh();
    window_.wait(false);
  }
}

KeyEvent StdinKeyboard::wait_key() { return wait_stdin_key(); }

std::unique_ptr<Keyboard> make_desktop_keyboard(SdlFrontEnd& window, bool window_input) {
  if (window_input || terminal::stdin_is_terminal()) return std::make_unique<WindowKeyboard>(window);
  return std::make_unique<StdinKeyboard>(window);
}

}  // namespace ornavel
