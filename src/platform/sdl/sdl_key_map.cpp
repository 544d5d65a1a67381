#include "platform/sdl/sdl_key_map.hpp"

namespace ornavel {
namespace {

bool is_enter(SDL_Keycode sym) {
  return sym == SDLK_RETURN || sym == SDLK_RETURN2 || sym == SDLK_KP_ENTER;
}

// Keys without a character of their own carry their scancode in the keycode,
// so this needs no keyboard layout (and no SDL running).
bool is_keypad_text_key(SDL_Keycode sym) {
  if ((sym & SDLK_SCANCODE_MASK) == 0) return false;
  const int code = sym & ~SDLK_SCANCODE_MASK;
  return (code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD) ||
         code == SDL_SCANCODE_KP_EQUALS || code == SDL_SCANCODE_KP_COMMA;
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

}  // namespace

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

bool is_alt_enter(const SDL_Keysym& key) {
  return is_enter(key.sym) && (key.mod & KMOD_ALT) != 0;
}

bool is_screenshot_key(const SDL_Keysym& key) { return key.sym == SDLK_F12; }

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

bool is_explorer_key(const SDL_Keysym& key) { return key.sym == SDLK_F2; }

std::optional<ViewInput> view_key_of(const SDL_Keysym& key, bool repeat) {
  using Key = ViewInput::Key;
  ViewInput input;
  input.kind = ViewInput::Kind::kKey;
  input.repeat = repeat;
  input.ctrl = (key.mod & KMOD_CTRL) != 0;
  switch (key.sym) {
    case SDLK_ESCAPE: input.key = Key::kEscape; return input;
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: input.key = Key::kEnter; return input;
    case SDLK_BACKSPACE: case SDLK_KP_BACKSPACE: input.key = Key::kBackspace; return input;
    case SDLK_LEFT: input.key = Key::kLeft; return input;
    case SDLK_RIGHT: input.key = Key::kRight; return input;
    case SDLK_UP: input.key = Key::kUp; return input;
    case SDLK_DOWN: input.key = Key::kDown; return input;
    case SDLK_F2: input.key = Key::kF2; return input;
    case SDLK_F11: input.key = Key::kF11; return input;
    default: break;
  }
  // With Ctrl (and not AltGr) no text follows: the letter is taken from the
  // key's place on the keyboard where the layout puts no Latin letter there.
  if (!input.ctrl || (key.mod & KMOD_ALT) != 0) return std::nullopt;
  char letter = 0;
  if ((key.sym >= SDLK_a && key.sym <= SDLK_z) || (key.sym >= SDLK_0 && key.sym <= SDLK_9)) {
    letter = static_cast<char>(key.sym);
  } else if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    letter = static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A));
  } else {
    return std::nullopt;
  }
  input.key = Key::kLetter;
  input.letter = letter;
  return input;
}

}  // namespace ornavel
