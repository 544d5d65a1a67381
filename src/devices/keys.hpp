#pragma once
// Key events as the program sees them, whatever device they came from
// (the window's keyboard, a terminal, or bytes on standard input).
#include <cstddef>
#include <cstdint>

namespace ornavel {

enum class KeyKind : std::uint8_t {
  kChar,        // a character key; `code` is its PC character code (1..255)
  kEnter,
  kBackspace,
  kCtrlC,       // break request
  kCtrlBreak,   // break request
  kLeft,
  kRight,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kEscape,
  kTab,
  kOther,       // a key the line editor does not use: it rings the bell
  kEndOfInput,  // standard input (not a terminal) has no more bytes
  kQuit,        // the window was closed, or SIGTERM / SIGHUP arrived
  // A new kind goes before kQuit, which stays last.
};

// How many kinds there are: lists that must name every kind check it.
inline constexpr std::size_t kKeyKindCount = static_cast<std::size_t>(KeyKind::kQuit) + 1;

struct KeyEvent {
  KeyKind kind = KeyKind::kOther;
  std::uint8_t code = 0;  // only for kChar

  static constexpr KeyEvent character(std::uint8_t c) { return {KeyKind::kChar, c}; }
  static constexpr KeyEvent of(KeyKind k) { return {k, 0}; }
  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Where the exit prompt and the key pause get their keys from.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until the next key (presenting the screen meanwhile when there is one).
  virtual KeyEvent wait_key() = 0;
  // Drops every key that is waiting.
  virtual void flush() = 0;
  // The key pause: waits for any one key, not echoed. Returns at a quit or end of input too.
  virtual void wait_any_key() = 0;
  // The console bell.
  virtual void bell() = 0;
};

}  // namespace ornavel
