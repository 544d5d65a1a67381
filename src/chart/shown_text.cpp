#include "chart/shown_text.hpp"

namespace ornavel {
namespace {

bool kept(std::uint8_t b, Keep keep) {
  return keep == Keep::kAllButControl ? !is_control_byte(b) : (b >= 0x20 && b < 0x7F);
}

// The length of the UTF-8 character that begins at `text[at]`, 0 when none
// does (a stray continuation byte, an overlong or surrogate form, a sequence
// cut short), and -1 when the text ends inside an otherwise valid one.
int utf8_length(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (at + i >= text.size()) return -1;
    const auto c = static_cast<unsigned char>(text[at + i]);
    if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return length;
}

}  // namespace

std::string printable(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (kept(b, keep)) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 0xF];
    }
  }
  return shown;
}

std::string masked(std::string_view text, Keep keep) {
  std::string shown(text);
  for (char& c : shown) {
    if (!kept(static_cast<std::uint8_t>(c), keep)) c = '?';
  }
  return shown;
}

std::string quoted(Bytes text, std::size_t limit) {
  std::size_t shown = text.size();
  if (shown > limit) {
    shown = limit;
    while (shown > 0 && (text[shown] & 0xC0) == 0x80) --shown;  // not inside a UTF-8 character
  }
  return "'" + printable(as_text(text.first(shown))) + (shown < text.size() ? "...'" : "'");
}

std::string valid_utf8(std::string_view text, std::size_t cut_at) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const int length = utf8_length(text, at);
    if (length > 0) {
      shown.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else if (length < 0 && cut_at != 0 && text.size() == cut_at) {
      break;  // cut off by the store's length
    } else {
      shown += '?';
      ++at;
    }
  }
  return shown;
}

}  // namespace ornavel
