#pragma once
// The chart's arithmetic: every step computes with a 64-bit significand (the
// x87 extended format), rounding to nearest, ties to even, and its result is
// rounded once to the width of the variable that receives it.
#include <limits>

namespace ornavel {

// long double is the x87 extended format on x86-64 Linux; the results of the
// colour rule depend on exactly that precision.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the chart's arithmetic needs a 64-bit significand");

// Stores `value` rounded to nearest, ties to even, in the float `target`. A
// finite value whose rounding is too large for a float is stored as an
// infinity of its sign, and then error 6 (Overflow) is raised. An infinite
// value is stored as it is, without an error.
void store_rounded(float& target, Extended value);

// Stores in `target` the largest whole float not above `value` (rounding
// toward minus infinity to a whole number). A finite value beyond the float
// range is stored as an infinity of its sign, then error 6 is raised.
void store_floor(float& target, Extended value);

// The natural logarithm of a positive finite x, to about one unit in the last
// place of the 64-bit significand.
Extended natural_log(Extended x);

// ln(x) / ln10 with a 64-bit significand, rounded once to a float. Raises
// error 5 (Illegal function call) when x is zero, negative or infinite.
float decimal_log(float x, float ln10);

}  // namespace ornavel
