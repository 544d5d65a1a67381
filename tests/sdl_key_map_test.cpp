/*
 * Turns hand-built SDL key presses into the program's own key events and compares them with tables
 * of expected answers. A row gets its SDL_Keysym from keysym(), and a loop passes it to key_of for
 * the line editor, is_alt_enter for the window or view_key_of for the explorer. An empty optional
 * is an answer in its own right: the press yields no event, which for a character key means that
 * text input follows. The tests share constants and small builders but no changing state, so they
 * can run in any order.
 */
#include "platform/sdl/sdl_key_map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ornavel {
namespace {

constexpr Uint16 kNone = KMOD_NONE;
// All three lock bits at once. Rows also combine it with Ctrl or Alt, so a mapping that compared
// the whole modifier field with one value would fail there.
constexpr Uint16 kLocks = KMOD_NUM | KMOD_CAPS | KMOD_SCROLL;

// Fills in the scancode when the row gives none. A keycode with SDLK_SCANCODE_MASK set carries its
// scancode in the other bits: SDLK_LEFT is 0x40000050, which leaves 0x50, SDL_SCANCODE_LEFT.
// Character keycodes such as SDLK_a (0x61) lack that bit, and so do Return, Tab and Escape. Those
// stay at SDL_SCANCODE_UNKNOWN unless the row names a key, so the mapping has to know them by
// keycode.
SDL_Keysym keysym(SDL_Keycode sym, Uint16 mod, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Keysym key{};
  key.sym = sym;
  key.mod = mod;
  // A key's own scancode unless a layout puts it elsewhere.
  key.scancode = scancode != SDL_SCANCODE_UNKNOWN        ? scancode
                 : (sym & SDLK_SCANCODE_MASK) != 0       ? static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK)
                                                         : SDL_SCANCODE_UNKNOWN;
  return key;
}

// Text for failure messages. The kind is printed as its enum number, and an empty result gets
// words of its own because it is a valid answer, not an error.
std::string describe(const std::optional<KeyEvent>& key) {
  if (!key) return "nothing (text follows, or no key of its own)";
  return "kind " + std::to_string(static_cast<int>(key->kind)) + " code " + std::to_string(key->code);
}

struct Case {
  const char* what;
  SDL_Keysym key;
  // Empty means key_of must return no event. That differs from kOther, which is an event, for a
  // key the line editor has no use for.
  std::optional<KeyEvent> expected;
};

// Expected for more than characters: modifier keys, lock keys and a dead key also yield no event,
// though their press brings no text by itself.
const std::optional<KeyEvent> kText = std::nullopt;
std::optional<KeyEvent> of(KeyKind kind) { return KeyEvent::of(kind); }

// Modifiers decide many of these rows. Keypad 4 is Left without the Num Lock bit and nothing with
// it, since its digit then comes as text. Ctrl turns a character key into kOther, or kCtrlC for C,
// but Ctrl together with right Alt is AltGr typing a character and must yield nothing, or such
// characters would be lost on layouts that need it.
TEST(KeyOf, EveryKeyTheLineEditorKnows) {
  const Case cases[] = {
      // Editing keys, alone and with lock keys on (never compared with ==).
      {"Left", keysym(SDLK_LEFT, kNone), of(KeyKind::kLeft)},
      {"Left, locks on", keysym(SDLK_LEFT, kLocks), of(KeyKind::kLeft)},
      {"Right", keysym(SDLK_RIGHT, kNone), of(KeyKind::kRight)},
      {"Home", keysym(SDLK_HOME, kNone), of(KeyKind::kHome)},
      {"End", keysym(SDLK_END, KMOD_CAPS), of(KeyKind::kEnd)},
      {"Ins", keysym(SDLK_INSERT, kNone), of(KeyKind::kInsert)},
      {"Del", keysym(SDLK_DELETE, KMOD_NUM), of(KeyKind::kDelete)},
      {"Esc", keysym(SDLK_ESCAPE, kNone), of(KeyKind::kEscape)},
      {"Tab", keysym(SDLK_TAB, kNone), of(KeyKind::kTab)},
      {"Backspace", keysym(SDLK_BACKSPACE, kNone), of(KeyKind::kBackspace)},
      {"keypad Backspace", keysym(SDLK_KP_BACKSPACE, kNone), of(KeyKind::kBackspace)},
      // ENTER wherever it is, with any modifier but Alt (the window's full screen).
      {"Return", keysym(SDLK_RETURN, kNone), of(KeyKind::kEnter)},
      {"Return, locks on", keysym(SDLK_RETURN, kLocks), of(KeyKind::kEnter)},
      {"Ctrl+Return", keysym(SDLK_RETURN, KMOD_LCTRL), of(KeyKind::kEnter)},
      {"second Return", keysym(SDLK_RETURN2, kNone), of(KeyKind::kEnter)},
      {"keypad ENTER", keysym(SDLK_KP_ENTER, kNone), of(KeyKind::kEnter)},
      {"keypad ENTER, Num Lock on", keysym(SDLK_KP_ENTER, KMOD_NUM), of(KeyKind::kEnter)},
      // The keypad's second meanings with Num Lock off; its digits with it on.
      {"keypad 4, Num Lock off", keysym(SDLK_KP_4, kNone), of(KeyKind::kLeft)},
      {"keypad 6, Num Lock off", keysym(SDLK_KP_6, KMOD_CAPS), of(KeyKind::kRight)},
      {"keypad 7, Num Lock off", keysym(SDLK_KP_7, kNone), of(KeyKind::kHome)},
      {"keypad 1, Num Lock off", keysym(SDLK_KP_1, kNone), of(KeyKind::kEnd)},
      {"keypad 0, Num Lock off", keysym(SDLK_KP_0, kNone), of(KeyKind::kInsert)},
      {"keypad period, Num Lock off", keysym(SDLK_KP_PERIOD, kNone), of(KeyKind::kDelete)},
      {"keypad 8 (up), Num Lock off", keysym(SDLK_KP_8, kNone), of(KeyKind::kOther)},
      {"keypad 5, Num Lock off", keysym(SDLK_KP_5, kNone), of(KeyKind::kOther)},
      {"keypad 3 (Page Down), Num Lock off", keysym(SDLK_KP_3, kNone), of(KeyKind::kOther)},
      {"keypad 4, Num Lock on", keysym(SDLK_KP_4, KMOD_NUM), kText},
      {"keypad period, Num Lock on", keysym(SDLK_KP_PERIOD, KMOD_NUM), kText},
      {"keypad plus", keysym(SDLK_KP_PLUS, kNone), kText},
      {"keypad divide", keysym(SDLK_KP_DIVIDE, kNone), kText},
      {"keypad equals", keysym(SDLK_KP_EQUALS, kNone), kText},
      {"Ctrl+keypad plus", keysym(SDLK_KP_PLUS, KMOD_RCTRL), of(KeyKind::kOther)},
      // Break requests.
      {"Ctrl+Pause (Ctrl+Break)", keysym(SDLK_PAUSE, KMOD_LCTRL), of(KeyKind::kCtrlBreak)},
      {"right Ctrl+Pause, locks on", keysym(SDLK_PAUSE, KMOD_RCTRL | kLocks), of(KeyKind::kCtrlBreak)},
      {"the Break key (Cancel)", keysym(SDLK_CANCEL, kNone), of(KeyKind::kCtrlBreak)},
      {"Pause alone", keysym(SDLK_PAUSE, kNone), of(KeyKind::kOther)},
      {"Ctrl+C", keysym(SDLK_c, KMOD_LCTRL, SDL_SCANCODE_C), of(KeyKind::kCtrlC)},
      {"right Ctrl+C, locks on", keysym(SDLK_c, KMOD_RCTRL | kLocks, SDL_SCANCODE_C), of(KeyKind::kCtrlC)},
      {"Ctrl+Shift+C", keysym(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, SDL_SCANCODE_C), of(KeyKind::kCtrlC)},
      // Other layouts: the letter C decides where it is Latin, the C key where it is not.
      {"Ctrl+C, Dvorak (C on the I key)", keysym(SDLK_c, KMOD_LCTRL, SDL_SCANCODE_I), of(KeyKind::kCtrlC)},
      {"Ctrl+J, Dvorak (J on the C key)", keysym(SDLK_j, KMOD_LCTRL, SDL_SCANCODE_C), of(KeyKind::kOther)},
      {"Ctrl+Cyrillic es on the C key", keysym(0x0441, KMOD_LCTRL, SDL_SCANCODE_C), of(KeyKind::kCtrlC)},
      {"Ctrl+Greek psi on the C key", keysym(0x03C8, KMOD_RCTRL | KMOD_NUM, SDL_SCANCODE_C), of(KeyKind::kCtrlC)},
      {"Ctrl+Cyrillic a on the F key", keysym(0x0430, KMOD_LCTRL, SDL_SCANCODE_F), of(KeyKind::kOther)},
      {"Cyrillic es alone", keysym(0x0441, kNone, SDL_SCANCODE_C), kText},
      // Characters come as text input after the key press.
      {"a", keysym(SDLK_a, kNone, SDL_SCANCODE_A), kText},
      {"c alone", keysym(SDLK_c, kLocks, SDL_SCANCODE_C), kText},
      {"space", keysym(SDLK_SPACE, kNone, SDL_SCANCODE_SPACE), kText},
      {"Shift+1", keysym(SDLK_1, KMOD_LSHIFT, SDL_SCANCODE_1), kText},
      {"e acute (a letter of its own)", keysym(0x00E9, kNone, SDL_SCANCODE_2), kText},
      {"AltGr+q, reported as Ctrl+Alt", keysym(SDLK_q, KMOD_LCTRL | KMOD_RALT, SDL_SCANCODE_Q), kText},
      {"Ctrl+a", keysym(SDLK_a, KMOD_LCTRL, SDL_SCANCODE_A), of(KeyKind::kOther)},
      // Keys that are no keys of their own.
      {"left Shift", keysym(SDLK_LSHIFT, kNone), kText},
      {"right Ctrl", keysym(SDLK_RCTRL, KMOD_RCTRL), kText},
      {"left Alt", keysym(SDLK_LALT, KMOD_LALT), kText},
      {"AltGr (Mode)", keysym(SDLK_MODE, kNone), kText},
      {"Windows key", keysym(SDLK_LGUI, kNone), kText},
      {"Caps Lock", keysym(SDLK_CAPSLOCK, kNone), kText},
      {"Num Lock", keysym(SDLK_NUMLOCKCLEAR, KMOD_NUM), kText},
      {"Scroll Lock", keysym(SDLK_SCROLLLOCK, kNone), kText},
      {"a dead key", keysym(SDLK_UNKNOWN, kNone, SDL_SCANCODE_APOSTROPHE), kText},
      // Keys the line editor has no use for: it rings the bell.
      {"Up", keysym(SDLK_UP, kNone), of(KeyKind::kOther)},
      {"Down", keysym(SDLK_DOWN, kNone), of(KeyKind::kOther)},
      {"Page Up", keysym(SDLK_PAGEUP, kNone), of(KeyKind::kOther)},
      {"F1", keysym(SDLK_F1, kNone), of(KeyKind::kOther)},
      {"F12 with Ctrl", keysym(SDLK_F12, KMOD_LCTRL), of(KeyKind::kOther)},
      {"Print Screen", keysym(SDLK_PRINTSCREEN, kNone), of(KeyKind::kOther)},
  };
  // EXPECT lets the remaining rows run after a mismatch, so one run shows all the wrong keys. The
  // message is built just for a failing row, which is when key_of is called again.
  for (const Case& c : cases) {
    EXPECT_EQ(key_of(c.key), c.expected)
        << c.what << ": got " << describe(key_of(c.key)) << ", expected " << describe(c.expected);
  }
}

// Needs both halves: one of the three Enter keycodes and an Alt bit, left or right. Shift and the
// locks make no difference. The false rows each drop one half, such as Return with locks but no
// Alt, or Tab with Alt.
TEST(AltEnter, AltWithEitherEnterInAnyModifierState) {
  const struct {
    const char* what;
    SDL_Keysym key;
    bool alt_enter;
  } cases[] = {
      {"left Alt+Return", keysym(SDLK_RETURN, KMOD_LALT), true},
      {"right Alt+Return, locks on", keysym(SDLK_RETURN, KMOD_RALT | kLocks), true},
      {"Alt+Shift+Return", keysym(SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT), true},
      {"Alt+keypad ENTER", keysym(SDLK_KP_ENTER, KMOD_LALT), true},
      {"Alt+second Return", keysym(SDLK_RETURN2, KMOD_LALT), true},
      {"Return", keysym(SDLK_RETURN, kLocks), false},
      {"Ctrl+Return", keysym(SDLK_RETURN, KMOD_LCTRL), false},
      {"Alt+Tab", keysym(SDLK_TAB, KMOD_LALT), false},
      {"Alt+a", keysym(SDLK_a, KMOD_LALT, SDL_SCANCODE_A), false},
  };
  // The row type has no name, so the loop variable has to be auto.
  for (const auto& c : cases) EXPECT_EQ(is_alt_enter(c.key), c.alt_enter) << c.what;
}

// F12 is the window's: it saves the picture, whatever else is held.
TEST(ScreenshotKey, F12InAnyModifierState) {
  EXPECT_TRUE(is_screenshot_key(keysym(SDLK_F12, kNone)));
  // key_of answers kOther for this same press, so the two functions do not exclude each other. The
  // caller's order decides whether the window or the line editor gets F12.
  EXPECT_TRUE(is_screenshot_key(keysym(SDLK_F12, KMOD_LCTRL | kLocks)));
  EXPECT_TRUE(is_screenshot_key(keysym(SDLK_F12, KMOD_LSHIFT)));
  EXPECT_FALSE(is_screenshot_key(keysym(SDLK_F11, kNone)));
  // Print Screen does not save the picture, despite its name; key_of reports it as kOther.
  EXPECT_FALSE(is_screenshot_key(keysym(SDLK_PRINTSCREEN, kNone)));
}

}  // namespace
}  // namespace ornavel

namespace ornavel {
namespace {

// The explorer's keys: its own keys with any lock state, Ctrl+letter by the
// key's place when the layout has no Latin letter there, and nothing for
// keys whose character follows as text (W, '[', '+', '/').
TEST(ViewKeyOf, TheExplorersKeys) {
  using Key = ViewInput::Key;
  const struct {
    const char* what;
    SDL_Keysym key;
    // Empty where the explorer must get no key input, either because text follows or because it
    // has no use for the key.
    std::optional<Key> expected;
    // Rows for keys other than letters leave this out and get 0, so the loop also checks that
    // their letter stays unset. Ctrl+letter rows expect lower case.
    char letter = 0;
  } cases[] = {
      {"Escape", keysym(SDLK_ESCAPE, kLocks), Key::kEscape},
      {"keypad Enter", keysym(SDLK_KP_ENTER, kNone), Key::kEnter},
      {"Backspace", keysym(SDLK_BACKSPACE, kNone), Key::kBackspace},
      {"up arrow", keysym(SDLK_UP, kLocks), Key::kUp},
      {"left arrow", keysym(SDLK_LEFT, kNone), Key::kLeft},
      {"F2 with Shift", keysym(SDLK_F2, KMOD_LSHIFT), Key::kF2},
      {"F11", keysym(SDLK_F11, kNone), Key::kF11},
      {"Ctrl+F", keysym(SDLK_f, KMOD_LCTRL | kLocks), Key::kLetter, 'f'},
      {"Ctrl+C on a Cyrillic layout", keysym(0x441, KMOD_RCTRL, SDL_SCANCODE_C), Key::kLetter, 'c'},
      {"w: text follows", keysym(SDLK_w, kNone), std::nullopt},
      {"'[': text follows", keysym(SDLK_LEFTBRACKET, kNone), std::nullopt},
      {"AltGr+S: text follows", keysym(SDLK_s, KMOD_LCTRL | KMOD_RALT), std::nullopt},
      {"Ctrl+Tab: no use", keysym(SDLK_TAB, KMOD_LCTRL), std::nullopt},
  };
  for (const auto& c : cases) {
    // Adds the row's name to any failure in this pass, including the ASSERT below, which has no
    // message of its own.
    SCOPED_TRACE(c.what);
    const std::optional<ViewInput> input = view_key_of(c.key, false);
    // Must stop the test on a mismatch: past this point both optionals are read, and reading an
    // empty one is undefined.
    ASSERT_EQ(input.has_value(), c.expected.has_value());
    // Both are empty here, so the row has passed and there is nothing more to compare.
    if (!input) continue;
    EXPECT_EQ(input->kind, ViewInput::Kind::kKey);
    EXPECT_EQ(input->key, *c.expected);
    EXPECT_EQ(input->letter, c.letter);
  }
  // The second argument comes back as the input's repeat flag. The session relies on it to ignore
  // a held F2 instead of leaving again and again.
  EXPECT_TRUE(view_key_of(keysym(SDLK_F2, kNone), true)->repeat);
  // Ctrl does not stop F2 from being the explorer's key, while F12 stays with the window for
  // saving the picture.
  EXPECT_TRUE(is_explorer_key(keysym(SDLK_F2, KMOD_LCTRL)));
  EXPECT_FALSE(is_explorer_key(keysym(SDLK_F12, kNone)));
}

}  // namespace
}  // namespace ornavel
