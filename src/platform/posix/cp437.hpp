#pragma once
// Text typed into the window arrives as UTF-8; the line editor works in PC
// character codes (code page 437). This maps one to the other.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ornavel {

// The PC code of one Unicode character: printable ASCII (32..126) as itself,
// the characters of codes 128..255 to their codes; nothing for anything else.
std::optional<std::uint8_t> cp437_code(char32_t character);

// One entry per character of `utf8`, in order: its PC code, or nothing when it
// has none. A malformed byte sequence counts as one character without a code.
std::vector<std::optional<std::uint8_t>> cp437_codes(std::string_view utf8);

}  // namespace ornavel
