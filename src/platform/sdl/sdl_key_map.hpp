#pragma once
// What a key press of the window's keyboard means to the program. A pure
// function of SDL's key description, so every key can be checked without a
// window.
#include <SDL_keyboard.h>

#include <optional>

#include "devices/keys.hpp"
#include "devices/window_view.hpp"

namespace ornavel {

// The key a key press stands for, or nothing when it is no key of its own (a
// modifier, a lock key) or when its character follows as text input. Alt+Enter
// is the window's (full screen) and is not asked about.
std::optional<KeyEvent> key_of(const SDL_Keysym& key);

// Keys that are never keys of their own: held with others, or toggling a lock.
bool is_modifier_or_lock(SDL_Keycode sym);

// ENTER, on the main keyboard or the keypad, with Alt held (any other modifier
// or lock state too).
bool is_alt_enter(const SDL_Keysym& key);

// F12, with any modifiers: the window saves its picture.
bool is_screenshot_key(const SDL_Keysym& key);

// F2, with any modifiers: into the explorer and out of it.
bool is_explorer_key(const SDL_Keysym& key);

// A key press as the explorer takes it: its own keys (Escape, Enter, the
// arrows, F2, F11, Backspace) and a letter or digit held with Ctrl; nothing
// for a key whose character follows as text, or one the explorer has no use for.
std::optional<ViewInput> view_key_of(const SDL_Keysym& key, bool repeat);

}  // namespace ornavel
