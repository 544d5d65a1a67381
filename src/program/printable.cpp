/*
 * Copies a text byte by byte, swapping each control byte for a four-character escape.
 */
#include "program/printable.hpp"

namespace ornavel {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    // As a signed char, a UTF-8 byte would be negative and pass the test below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace ornavel
