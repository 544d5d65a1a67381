#pragma once
// In-memory stand-ins for the console and the keyboard, for running the whole
// program inside a test.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "devices/console.hpp"
#include "devices/keys.hpp"

namespace ornavel::testing {

class FakeConsole final : public Console {
 public:
  void write(std::string_view bytes) override { out.append(bytes); }
  void diagnostic(std::string_view line) override { errors.emplace_back(line); }
  bool stdin_is_console() const override { return terminal; }
  bool stdout_is_console() const override { return terminal; }
  void pause_briefly() override { ++pauses; }

  bool terminal = false;
  std::string out;
  std::vector<std::string> errors;
  int pauses = 0;
};

// Hands out the scripted keys, then the end of input.
class ScriptedKeyboard final : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::deque<KeyEvent> keys) : keys(std::move(keys)) {}
  static ScriptedKeyboard typing(std::string_view text) {
    ScriptedKeyboard keyboard;
    for (char c : text) {
      keyboard.keys.push_back(c == '\r' ? KeyEvent::of(KeyKind::kEnter)
                                        : KeyEvent::character(static_cast<std::uint8_t>(c)));
    }
    return keyboard;
  }

  KeyEvent wait_key() override {
    if (waits++ == 0 && on_first_wait) on_first_wait();
    if (keys.empty()) return KeyEvent::of(KeyKind::kEndOfInput);
    KeyEvent key = keys.front();
    keys.pop_front();
    return key;
  }
  void flush() override { ++flushes; }
  void wait_any_key() override { ++any_key_waits; }
  void bell() override { ++bells; }

  std::deque<KeyEvent> keys;
  std::function<void()> on_first_wait;  // e.g. to look at the screen at the prompt
  int waits = 0, flushes = 0, any_key_waits = 0, bells = 0;
};

}  // namespace ornavel::testing
