#pragma once
// Texts as readable test parameters: control and high bytes escaped, long
// texts cut after `limit` characters with their length.
#include <cstddef>
#include <limits>
#include <string>

namespace ornavel::testing {

inline std::string shown(const std::string& text, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  if (out.size() >= limit) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out + "\"";
}

}  // namespace ornavel::testing
