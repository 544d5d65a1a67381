#include "platform/posix/stdin_key_decoder.hpp"

namespace ornavel {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

KeyEvent key_of_byte(std::uint8_t byte) {
  switch (byte) {
    case kCarriageReturn:
    case kLineFeed: return KeyEvent::of(KeyKind::kEnter);
    case 8:
    case 127: return KeyEvent::of(KeyKind::kBackspace);
    case 3: return KeyEvent::of(KeyKind::kCtrlC);
    case 9: return KeyEvent::of(KeyKind::kTab);
    case 27: return KeyEvent::of(KeyKind::kEscape);
    default: break;
  }
  if (byte >= 32) return KeyEvent::character(byte);
  return KeyEvent::of(KeyKind::kOther);  // NUL and the other control bytes: the bell
}

}  // namespace

std::optional<KeyEvent> StdinKeyDecoder::feed(std::uint8_t byte) {
  // A CR is ENTER at once; the LF of a CR LF pair then only completes it.
  const bool completes_pair = after_carriage_return_ && byte == kLineFeed;
  after_carriage_return_ = byte == kCarriageReturn;
  if (completes_pair) return std::nullopt;
  return key_of_byte(byte);
}

}  // namespace ornavel
