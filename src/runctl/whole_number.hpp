#pragma once
// A number made a 16-bit integer, as everywhere in the program: the nearest
// whole number, a tie going to the even one (whatever the floating-point
// rounding mode), and error 6 (Overflow) when that does not fit.
#include <cstdint>

#include "runctl/error.hpp"

namespace ornavel {

inline std::int16_t to_int16(double value) {
  if (!(value >= -32768.5 && value <= 32767.5)) raise_error(err::kOverflow);  // NaN too
  std::int32_t whole = static_cast<std::int32_t>(value);  // towards zero
  const double fraction = value - whole;                  // exact, in (-1, 1)
  const bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) ++whole;
  if (fraction < -0.5 || (fraction == -0.5 && odd)) --whole;
  if (whole < -32768 || whole > 32767) raise_error(err::kOverflow);
  return static_cast<std::int16_t>(whole);
}

}  // namespace ornavel
