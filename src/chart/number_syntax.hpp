#pragma once
// How a number is written in a text: the first stage of the number rules.
// It turns the bytes into the number's parts - a sign, its first 19
// significant decimal digits and the power of ten they stand at, or the value
// of an &H / &O form - and judges the type mark after the number, which
// depends only on how the number is written. What the digits are worth as a
// double is the next stage's work (decimal_scaling.hpp).
#include <cstddef>
#include <cstdint>

#include "chart/bytes.hpp"

namespace ornavel {

// Leading spaces, tabs and line feeds, skipped before any number.
inline bool is_leading_blank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n'; }

// The number that a text begins with, as written.
struct WrittenNumber {
  enum class Form {
    kNone,       // no number begins here (its value is 0)
    kDecimal,    // sign * digits * 10^power
    kHexOrOctal  // whole
  };
  Form form = Form::kNone;
  bool negative = false;
  // The first 19 significant digits as a whole number (leading zeros do not
  // count); 0 when every digit is zero.
  std::uint64_t digits = 0;
  // The power of ten of the last digit kept: moved by the point, by digits
  // beyond the 19th before it, and by the exponent (which saturates).
  std::int64_t power = 0;
  // An &H or &O number as a 16- or 32-bit two's complement value.
  std::int32_t whole = 0;
  // Where the number, the blanks after it and its type mark end in the text:
  // the bytes from here on are ignored. 0 when no number begins.
  std::size_t end = 0;
};

// The number `text` begins with, every byte of it looked at. Raises 13 (Type
// mismatch) for a type mark that does not suit the way the number is
// written, and then 6 (Overflow) for an &H or &O number of more than 32 bits.
WrittenNumber parse_number(Bytes text);

}  // namespace ornavel
