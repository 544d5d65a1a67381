#pragma once
// A number made a 16-bit or a 32-bit integer, as everywhere in the program:
// the nearest whole number, a tie going to the even one (whatever the
// floating-point rounding mode), and error 6 (Overflow) when that does not fit.
#include <cstdint>
#include <limits>

#include "runctl/error.hpp"

namespace ornavel {

template <class Integer>
Integer to_whole_number(double value) {
  constexpr double kLowest = static_cast<double>(std::numeric_limits<Integer>::min());
  constexpr double kHighest = static_cast<double>(std::numeric_limits<Integer>::max());
  if (!(value >= kLowest - 0.5 && value <= kHighest + 0.5)) raise_error(err::kOverflow);  // NaN too
  std::int64_t whole = static_cast<std::int64_t>(value);  // towards zero
  const double fraction = value - static_cast<double>(whole);  // exact, in (-1, 1)
  const bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) ++whole;
  if (fraction < -0.5 || (fraction == -0.5 && odd)) --whole;
  if (whole < std::numeric_limits<Integer>::min() || whole > std::numeric_limits<Integer>::max()) {
    raise_error(err::kOverflow);
  }
  return static_cast<Integer>(whole);
}

inline std::int16_t to_int16(double value) { return to_whole_number<std::int16_t>(value); }
inline std::int32_t to_int32(double value) { return to_whole_number<std::int32_t>(value); }

}  // namespace ornavel
