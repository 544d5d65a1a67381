#pragma once
// Bytes from outside (a table's fields, file names, arguments) shown in a
// message or a title: the one place that decides how a byte that cannot stand
// as itself is shown. Messages show it as \xNN, so the bytes can be told
// apart; titles show it as '?', and are always valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/bytes.hpp"

namespace ornavel {

// A control byte (0x00..0x1F, 0x7F): it would break a line or reach the terminal.
constexpr bool is_control_byte(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

// Which bytes stand as themselves.
enum class Keep {
  kAllButControl,   // UTF-8 and every other byte above 0x7F stay
  kPrintableAscii,  // only 0x20..0x7E: a code of two exact bytes
};

// Every byte not kept as \xNN (upper-case hex).
std::string printable(std::string_view text, Keep keep = Keep::kAllButControl);
// Every byte not kept as '?'.
std::string masked(std::string_view text, Keep keep = Keep::kAllButControl);

// A field's text in a message: printable, in single quotes, and cut (between
// UTF-8 characters) with "..." after `limit` bytes.
std::string quoted(Bytes text, std::size_t limit);

// Any text as valid UTF-8: every byte that begins no valid character as '?'.
// With `cut_at`, a character cut short at the end of a text of exactly that
// many bytes is left out instead (a store's fixed length cut it).
std::string valid_utf8(std::string_view text, std::size_t cut_at = 0);

inline std::string_view as_text(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace ornavel
