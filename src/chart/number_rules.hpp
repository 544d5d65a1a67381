#pragma once
// Numbers written in texts, and the values they give the fields of the data
// table: a numeric field, read into an integer or a float field, and the
// duration text. Decimal, hexadecimal (&H) and octal (&O, &) forms, with an
// optional type mark after the number.
//
// The stages: number_syntax.hpp reads how the number is written,
// decimal_scaling.hpp rounds a decimal one to a double, and this file puts
// the two together and converts the double into what a field holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chart/number_syntax.hpp"

namespace ornavel {

// How many bytes after the leading blanks (spaces, tabs, line feeds) the
// number rules look at: in a numeric field, and in the duration text.
inline constexpr std::size_t kNumericFieldWindow = 255;
inline constexpr std::size_t kTextValueWindow = 128;

// The value of the number that `text` begins with, looking at every byte given.
// A text without a number is 0. Raises 13 (Type mismatch) for a type mark that
// does not suit the number, 6 (Overflow) for a magnitude above the largest
// double or a hexadecimal or octal number of more than 32 bits.
double value_of_number(Bytes text);

// The bytes of a numeric field's text, or of the duration text, that the
// number rules look at: up to the window's size after the leading blanks.
Bytes numeric_field_window(Bytes field_text);
Bytes duration_text_window(Bytes text);

// value_of_number of the first kNumericFieldWindow bytes after the leading blanks.
double value_of_numeric_field(Bytes field_text);

// value_of_number of the first kTextValueWindow bytes after the leading blanks.
double value_of_duration_text(Bytes text);
inline double value_of_duration_text(std::string_view text) { return value_of_duration_text(as_bytes(text)); }

// Into an integer field: nearest whole number, halves to the even neighbour;
// raises 6 when the result is outside -32768..32767.
std::int16_t to_integer_field(double value);

// Into a float field (and the duration): nearest 32-bit float, ties to even;
// raises 6 when that is not finite. A result of zero is +0.
float to_float_field(double value);

// A numeric field's text into an integer field and into a float field.
std::int16_t integer_field_value(Bytes field_text);
float float_field_value(Bytes field_text);

// The duration rule: 0 for a duration text that is exactly "-" (`is_dash`),
// else the text's numeric value as a float field takes it.
float duration_value(bool is_dash, Bytes text);

}  // namespace ornavel
