#include "chart/number_rules.hpp"

#include <algorithm>
#include <cmath>

#include "chart/decimal_scaling.hpp"
#include "runctl/error.hpp"
#include "runctl/whole_number.hpp"

namespace ornavel {
namespace {

Bytes window_after_blanks(Bytes text, std::size_t window) {
  std::size_t start = 0;
  while (start < text.size() && is_leading_blank(text[start])) ++start;
  return text.subspan(start, std::min(window, text.size() - start));
}

}  // namespace

double value_of_number(Bytes text) {
  const WrittenNumber number = parse_number(text);
  switch (number.form) {
    case WrittenNumber::Form::kNone:
      return 0.0;
    case WrittenNumber::Form::kHexOrOctal:
      return number.whole;
    case WrittenNumber::Form::kDecimal:
      break;
  }
  const double magnitude = scale_decimal(number.digits, number.power);
  if (std::isinf(magnitude)) raise_error(err::kOverflow);
  // All digits zero, or too small for a double: +0, also with a minus sign.
  if (magnitude == 0.0) return 0.0;
  return number.negative ? -magnitude : magnitude;
}

Bytes numeric_field_window(Bytes field_text) { return window_after_blanks(field_text, kNumericFieldWindow); }

Bytes duration_text_window(Bytes text) { return window_after_blanks(text, kTextValueWindow); }

double value_of_numeric_field(Bytes field_text) { return value_of_number(numeric_field_window(field_text)); }

double value_of_duration_text(Bytes text) { return value_of_number(duration_text_window(text)); }

std::int16_t to_integer_field(double value) { return to_int16(value); }

float to_float_field(double value) {
  // Halfway between the largest float and 2^128: from here on the nearest
  // float (ties to even) is an infinity.
  constexpr double kFirstOverflowing = 0x1.ffffffp127;
  if (!(std::fabs(value) < kFirstOverflowing)) raise_error(err::kOverflow);
  const float f = static_cast<float>(value);
  return f == 0.0f ? 0.0f : f;
}

// A whole number written without point or exponent within -32768..32767 is
// taken exactly: it has at most five significant digits, so its double is exact (the
// first way of the scaling), and rounding an exact whole number keeps it.
std::int16_t integer_field_value(Bytes field_text) { return to_integer_field(value_of_numeric_field(field_text)); }

float float_field_value(Bytes field_text) { return to_float_field(value_of_numeric_field(field_text)); }

float duration_value(bool is_dash, Bytes text) {
  return is_dash ? 0.0f : to_float_field(value_of_duration_text(text));
}

}  // namespace ornavel
