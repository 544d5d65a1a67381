#include "platform/sdl_keyboard.hpp"

#include <SDL.h>

#include "platform/posix_signals.hpp"
#include "platform/posix_terminal.hpp"
#include "platform/sdl_display.hpp"
#include "runctl/error.hpp"
#include "platform/cp437.hpp"

namespace ornavel {
namespace {

// Between two looks at the signal flags and the window; short enough that a
// Ctrl-C or a redraw is never noticeably late, long enough to cost nothing.
constexpr int kWaitMs = 50;
// Between two looks at the window's own queue while waiting for a window key:
// short enough that typing never lags, still nothing for the processor.
constexpr int kWindowPollMs = 10;

bool is_enter(SDL_Keycode sym) {
  return sym == SDLK_RETURN || sym == SDLK_RETURN2 || sym == SDLK_KP_ENTER;
}

bool is_alt_enter(const SDL_KeyboardEvent& key) {
  return is_enter(key.keysym.sym) && (key.keysym.mod & KMOD_ALT) != 0;
}

// Keys that are never keys of their own: held with others, or toggling a lock.
bool is_modifier_or_lock(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LSHIFT: case SDLK_RSHIFT:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE:
    case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

bool is_keypad_text_key(SDL_Keycode sym) {
  const SDL_Scancode code = SDL_GetScancodeFromKey(sym);
  return (sym & SDLK_SCANCODE_MASK) != 0 &&
         ((code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD) ||
          code == SDL_SCANCODE_KP_EQUALS || code == SDL_SCANCODE_KP_COMMA);
}

// Keys whose character arrives as text input right after the key press.
bool is_text_key(SDL_Keycode sym) {
  if (sym >= 32 && sym < 127) return true;                          // ASCII
  if (sym > 127 && (sym & SDLK_SCANCODE_MASK) == 0) return true;    // other letters
  return is_keypad_text_key(sym);
}

// The C key with Ctrl, whatever letter the layout puts on it.
bool is_ctrl_c(const SDL_Keysym& key) {
  if ((key.mod & KMOD_CTRL) == 0) return false;
  return key.sym == SDLK_c || (key.sym > 127 && key.scancode == SDL_SCANCODE_C);
}

// The keypad's second meaning while Num Lock is off.
std::optional<KeyKind> keypad_navigation(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_4: return KeyKind::kLeft;
    case SDLK_KP_6: return KeyKind::kRight;
    case SDLK_KP_7: return KeyKind::kHome;
    case SDLK_KP_1: return KeyKind::kEnd;
    case SDLK_KP_0: return KeyKind::kInsert;
    case SDLK_KP_PERIOD: return KeyKind::kDelete;
    case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_5: case SDLK_KP_8: case SDLK_KP_9:
      return KeyKind::kOther;
    default:
      return std::nullopt;
  }
}

// The key a key press stands for, or nothing when it is no key of its own (a
// modifier) or its text input follows. Alt+Enter is the caller's.
std::optional<KeyEvent> key_of(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return KeyEvent::of(KeyKind::kEnter);
    case SDLK_BACKSPACE: case SDLK_KP_BACKSPACE: return KeyEvent::of(KeyKind::kBackspace);
    case SDLK_PAUSE: return KeyEvent::of(ctrl ? KeyKind::kCtrlBreak : KeyKind::kOther);
    case SDLK_CANCEL: return KeyEvent::of(KeyKind::kCtrlBreak);
    case SDLK_LEFT: return KeyEvent::of(KeyKind::kLeft);
    case SDLK_RIGHT: return KeyEvent::of(KeyKind::kRight);
    case SDLK_HOME: return KeyEvent::of(KeyKind::kHome);
    case SDLK_END: return KeyEvent::of(KeyKind::kEnd);
    case SDLK_INSERT: return KeyEvent::of(KeyKind::kInsert);
    case SDLK_DELETE: return KeyEvent::of(KeyKind::kDelete);
    case SDLK_ESCAPE: return KeyEvent::of(KeyKind::kEscape);
    case SDLK_TAB: return KeyEvent::of(KeyKind::kTab);
    case SDLK_UNKNOWN: return std::nullopt;  // dead keys and the like: text may follow
    default: break;
  }
  if (is_modifier_or_lock(key.sym)) return std::nullopt;
  if (is_ctrl_c(key)) return KeyEvent::of(KeyKind::kCtrlC);
  if ((key.mod & KMOD_NUM) == 0) {
    if (auto kind = keypad_navigation(key.sym)) return KeyEvent::of(*kind);
  }
  if (is_text_key(key.sym)) {
    // With Ctrl (and not AltGr, which some systems report as Ctrl+Alt) no text
    // follows: a control key the editor has no use for.
    return ctrl && !alt ? std::optional(KeyEvent::of(KeyKind::kOther)) : std::nullopt;
  }
  return KeyEvent::of(KeyKind::kOther);  // function keys, Page Up, the up arrow, ...
}

// The window's display went away: nothing to wait in any more. An error of
// the environment, never trapped: the program ends with its fatal report.
void check_display(const SdlDisplay& display) {
  if (display.connection_lost()) raise_error(err::kDisplayLost);
}

bool is_window_close(const SDL_Event& event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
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

bool DesktopKeyboard::quitting() const { return closed_ || signals::quit_requested(); }

bool DesktopKeyboard::take_window_event(const SDL_Event& event) {
  display_.handle_event(event);
  if (!is_window_close(event) || closed_) return false;
  closed_ = true;
  return true;
}

void DesktopKeyboard::drop_waiting_keys() {
  queue_.clear();
  while (signals::take_interrupt()) {
  }
  if (display_.is_open() && !display_.connection_lost()) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTEDITING_EXT);
  }
  terminal::discard_typed_ahead();
}

std::optional<KeyEvent> DesktopKeyboard::ready_key() {
  if (signals::quit_requested()) return KeyEvent::of(KeyKind::kQuit);
  check_display(display_);
  if (!queue_.empty()) {
    const KeyEvent key = queue_.front();
    queue_.pop_front();
    return key;
  }
  if (closed_) return KeyEvent::of(KeyKind::kQuit);
  return std::nullopt;
}

KeyEvent DesktopKeyboard::wait_stdin_key() {
  for (;;) {
    if (std::optional<KeyEvent> key = ready_key()) return *key;
    if (stdin_.at_end()) return KeyEvent::of(KeyKind::kEndOfInput);
    if (signals::take_interrupt()) return KeyEvent::of(KeyKind::kCtrlC);
    const bool window = display_.is_open();
    if (window) {
      // Only the window's own events count here; its keys are dropped.
      SDL_Event event;
      while (SDL_PollEvent(&event)) take_window_event(event);
      if (closed_) continue;
      display_.refresh();
    }
    if (terminal::wait_for_stdin(true, window ? kWaitMs : -1)) stdin_.read_available(queue_);
  }
}

void DesktopKeyboard::wait_any_key() {
  if (quitting()) return;
  terminal::KeyByKeyMode key_by_key;  // restores the terminal on every way out
  for (;;) {
    if (signals::quit_requested()) return;
    if (display_.connection_lost()) return;  // the program is ending already
    if (signals::take_interrupt()) return;  // Ctrl-C on the terminal is a key like any other
    const bool window = display_.is_open();
    if (window) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
        if (take_window_event(event)) return;
        if (event.type != SDL_KEYDOWN || event.key.repeat != 0) continue;
        if (is_modifier_or_lock(event.key.keysym.sym)) continue;
        if (!is_alt_enter(event.key)) return;
        display_.toggle_fullscreen();
      }
      display_.refresh();
    }
    if (terminal::wait_for_stdin(key_by_key.active(), window ? kWaitMs : -1) &&
        key_by_key.active()) {
      std::uint8_t bytes[64];  // an escape sequence is one key: take it whole
      const terminal::ReadResult result = terminal::read_stdin(bytes, sizeof bytes);
      if (result.count > 0 || result.end) return;
    }
  }
}

KeyEvent WindowKeyboard::wait_key() {
  for (;;) {
    if (std::optional<KeyEvent> key = ready_key()) return *key;
    if (!display_.is_open()) return wait_stdin_key();  // no window: the terminal's lines
    // Keys typed while nothing read them are still in SDL's queue, in order.
    SDL_Event event;
    while (queue_.empty() && SDL_PollEvent(&event)) take(event);
    if (!queue_.empty()) continue;
    if (signals::take_interrupt()) return KeyEvent::of(KeyKind::kCtrlC);
    display_.refresh();
    // Not SDL_WaitEventTimeout: on X11 it wakes itself with an event sent over a
    // second connection, and one still in flight when the window is destroyed
    // ends the process with a BadWindow error (exit code 1).
    terminal::wait_for_stdin(false, kWindowPollMs);
  }
}

void WindowKeyboard::take(const SDL_Event& event) {
  if (take_window_event(event)) {
    queue_.push_back(KeyEvent::of(KeyKind::kQuit));
    return;
  }
  if (closed_) return;
  if (event.type == SDL_KEYDOWN) {
    if (is_alt_enter(event.key)) {
      if (event.key.repeat == 0) display_.toggle_fullscreen();
      return;
    }
    if (auto key = key_of(event.key.keysym)) queue_.push_back(*key);
  } else if (event.type == SDL_TEXTINPUT) {
    for (const auto& code : cp437_codes(event.text.text)) {
      queue_.push_back(code ? KeyEvent::character(*code) : KeyEvent::of(KeyKind::kOther));
    }
  }
}

KeyEvent StdinKeyboard::wait_key() { return wait_stdin_key(); }

std::unique_ptr<Keyboard> make_desktop_keyboard(SdlDisplay& display) {
  if (terminal::stdin_is_terminal()) return std::make_unique<WindowKeyboard>(display);
  return std::make_unique<StdinKeyboard>(display);
}

}  // namespace ornavel
