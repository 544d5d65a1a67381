#pragma once
// Bytes of fuzz input as keys, and a keyboard that hands them out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/keys.hpp"

namespace ornavel::fuzz {

// 0..15 are the editing and ending keys, every other byte a character key
// (16..31 control characters, which the editor refuses with the bell).
inline constexpr KeyKind kKindOfByte[16] = {
    KeyKind::kEnter,  KeyKind::kBackspace, KeyKind::kCtrlC,  KeyKind::kCtrlBreak,
    KeyKind::kLeft,   KeyKind::kRight,     KeyKind::kHome,   KeyKind::kEnd,
    KeyKind::kInsert, KeyKind::kDelete,    KeyKind::kEscape, KeyKind::kTab,
    KeyKind::kOther,  KeyKind::kEndOfInput, KeyKind::kQuit,  KeyKind::kOther};

// Every kind but the character key has a byte, so the fuzzers reach it.
constexpr bool every_key_kind_has_a_byte() {
  for (std::size_t kind = 0; kind < kKeyKindCount; ++kind) {
    if (static_cast<KeyKind>(kind) == KeyKind::kChar) continue;
    bool found = false;
    for (KeyKind k : kKindOfByte) found = found || k == static_cast<KeyKind>(kind);
    if (!found) return false;
  }
  return true;
}
static_assert(kKeyKindCount == 16, "a new KeyKind: give it a byte in kKindOfByte (and see the corpus)");
static_assert(every_key_kind_has_a_byte(), "a KeyKind without a byte in kKindOfByte");

inline KeyEvent key_of_byte(std::uint8_t b) {
  return b < 16 ? KeyEvent::of(kKindOfByte[b]) : KeyEvent::character(b);
}

// The keys in order, then the end of input for ever.
class FuzzKeyboard final : public Keyboard {
 public:
  FuzzKeyboard(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  KeyEvent wait_key() override {
    if (next_ >= size_) return KeyEvent::of(KeyKind::kEndOfInput);
    return key_of_byte(data_[next_++]);
  }
  void flush() override {}
  void wait_any_key() override {}
  void bell() override { ++bells; }
  std::size_t used() const { return next_; }

  int bells = 0;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace ornavel::fuzz
