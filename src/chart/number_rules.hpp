#pragma once
// Numbers written in texts: the value of a numeric field of the data table and
// the numeric value of a text (the duration). Decimal, hexadecimal (&H) and
// octal (&O, &) forms, with an optional type mark after the number.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ornavel {

// How many bytes after the leading blanks (spaces, tabs, line feeds) the
// number rules look at.
inline constexpr std::size_t kNumericFieldWindow = 255;
inline constexpr std::size_t kTextValueWindow = 128;

using Bytes = std::span<const std::uint8_t>;

inline Bytes as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Leading spaces, tabs and line feeds, skipped before any number.
inline bool is_leading_blank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n'; }

// The value of the number that `text` begins with, looking at every byte given.
// A text without a number is 0. Raises 13 (Type mismatch) for a type mark that
// does not suit the number, 6 (Overflow) for a magnitude above the largest
// double or a hexadecimal or octal number of more than 32 bits.
double number_value(Bytes text);

// number_value of the first kNumericFieldWindow bytes after the leading blanks.
double numeric_field_value(Bytes field_text);

// number_value of the first kTextValueWindow bytes after the leading blanks.
double numeric_value_of_text(Bytes text);
inline double numeric_value_of_text(std::string_view text) { return numeric_value_of_text(as_bytes(text)); }

// A whole number of at most five digits with an optional minus sign and
// nothing else, within -32768..32767: its exact value, as the number rules and
// to_integer_field would give it. False for every other text.
bool plain_whole_number(Bytes text, std::int16_t& value);

// Eight bytes of text, the first one lowest (as loaded on a little-endian
// machine): whether all are digits, and the number they write.
static_assert(std::endian::native == std::endian::little, "eight digits are read as one little-endian word");
inline bool is_eight_digits(std::uint64_t v) {
  return (((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080) == 0;
}
inline std::uint32_t eight_digits_value(std::uint64_t v) {
  v -= 0x3030303030303030;
  v = (v * 10) + (v >> 8);  // pairs
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  return static_cast<std::uint32_t>(v);
}

// Into an integer field: nearest whole number, halves to the even neighbour;
// raises 6 when the result is outside -32768..32767.
std::int16_t to_integer_field(double value);

// Into a float field (and the duration): nearest 32-bit float, ties to even;
// raises 6 when that is not finite. A result of zero is +0.
float to_float_field(double value);

}  // namespace ornavel
