#include "chart/extended_math.hpp"

#include <cmath>

#include "runctl/error.hpp"

// Every operation here is one rounded extended-precision operation in its own
// statement. Fast-math would let the compiler reassociate or drop roundings;
// fused multiply-add cannot occur, as the x87 unit that does long double
// arithmetic has no such instruction.
#ifdef __FAST_MATH__
#error "the chart's arithmetic must not be built with -ffast-math"
#endif

namespace ornavel {

namespace {
constexpr Extended kFloatMax = std::numeric_limits<float>::max();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace

void store_rounded(float& target, Extended value) {
  const float rounded = static_cast<float>(value);
  target = rounded;
  if (std::isinf(rounded) && !std::isinf(value)) raise_error(err::kOverflow);
}

void store_floor(float& target, Extended value) {
  const Extended whole = std::floor(value);
  if (std::isinf(whole)) {
    target = static_cast<float>(whole);
    return;
  }
  if (whole < -kFloatMax) {
    target = -kInfinity;
    raise_error(err::kOverflow);
  }
  if (whole > kFloatMax) {
    target = kInfinity;
    raise_error(err::kOverflow);
  }
  // Beyond 2^24 the nearest float may lie above `whole`; the float below it
  // is then the answer, and every float that large is whole.
  float rounded = static_cast<float>(whole);
  if (static_cast<Extended>(rounded) > whole) rounded = std::nextafter(rounded, -kInfinity);
  target = rounded;
}

Extended natural_log(Extended x) { return std::log(x); }

float decimal_log(float x, float ln10) {
  if (!(x > 0.0f) || std::isinf(x)) raise_error(err::kIllegalFunctionCall);
  // Two roundings at 64 bits (the logarithm, the quotient), then one to float.
  const Extended ln_x = natural_log(x);
  const Extended quotient = ln_x / static_cast<Extended>(ln10);
  return static_cast<float>(quotient);
}

}  // namespace ornavel
