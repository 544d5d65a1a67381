#include "chart/record_names.hpp"

#include <algorithm>

namespace ornavel {
namespace {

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

void RecordNames::store(std::size_t k, Bytes value) {
  std::array<char, kLength>& name = names[k];
  const std::size_t n = std::min(value.size(), kLength);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = value[i];
    name[i] = (b < 0x20 || b == 0x7F) ? '?' : static_cast<char>(b);
  }
  std::fill(name.begin() + static_cast<std::ptrdiff_t>(n), name.end(), '\0');
}

std::string_view RecordNames::name(std::size_t k) const {
  const std::array<char, kLength>& name = names[k];
  return {name.data(), static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin())};
}

namespace {

std::string as_utf8(std::string_view text, bool cut_at_full_length) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const int length = utf8_length(text, at);
    if (length > 0) {
      shown.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else if (length < 0 && cut_at_full_length && text.size() == RecordNames::kLength) {
      break;  // cut off by the store's length
    } else {
      shown += '?';
      ++at;
    }
  }
  return shown;
}

}  // namespace

std::string shown_name(std::string_view stored) { return as_utf8(stored, true); }

std::string valid_utf8(std::string_view text) { return as_utf8(text, false); }

}  // namespace ornavel
