#include "chart/decimal_scaling.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

// Three ways, tried in turn; each one either gives the correctly rounded
// double or declines, and the last one never declines. So the result does not
// depend on which way took the number.
//
// 1. Exact operands. A whole number up to 2^53 and a power of ten up to 10^22
//    (5^22 < 2^53) are both exact doubles, so digits * 10^p or digits / 10^p
//    is one IEEE operation on exact values, which rounds the exact result
//    once, to nearest, ties to even: the correctly rounded value.
//
// 2. Extended precision. Every digits < 2^64 and every 10^p with p <= 27
//    (5^27 < 2^64) are exact in the 64-bit significand of long double, so the
//    product or quotient there is the exact value x rounded once to 64 bits:
//    r = round64(x). Rounding r to a double rounds twice, which goes wrong
//    only where it can differ from rounding x itself. Every double and every
//    midpoint between two neighbouring doubles has at most 54 significant
//    bits, so all of them are long doubles too, and round64 is monotonic and
//    leaves them in place: for a midpoint m, x < m gives r <= m and x > m
//    gives r >= m. So unless r is itself a midpoint, r lies strictly between
//    the same two midpoints as x and rounds to the same double. A midpoint
//    shows in r's low 11 bits (the ones below the double's 53) as exactly
//    100 0000 0000; those numbers are declined. No result here is near the
//    double's limits: it lies between 10^-27 and 2^64 * 10^27, where every
//    double has its full 53 bits.
//
// 3. A correctly rounding conversion of the text "<digits>e<power>" by the
//    standard library (std::from_chars rounds to nearest, ties to even, as
//    the C++ standard requires of it).
namespace ornavel {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the second way needs the 64-bit significand of the x87 extended format");

constexpr std::int64_t kMinPower = -346;
constexpr std::int64_t kMaxPower = 314;

constexpr int kMaxExactDoublePower = 22;
constexpr int kMaxExactExtendedPower = 27;

template <class Float, int Max>
constexpr std::array<Float, Max + 1> powers_of_ten() {
  std::array<Float, Max + 1> powers{};
  Float p = 1;
  for (Float& entry : powers) {
    entry = p;
    p *= 10;
  }
  return powers;
}

bool scale_exactly(std::uint64_t digits, std::int64_t power, double& value) {
  static constexpr auto kPowers = powers_of_ten<double, kMaxExactDoublePower>();
  if (digits > (std::uint64_t{1} << 53) || power < -kMaxExactDoublePower || power > kMaxExactDoublePower) {
    return false;
  }
  const double d = static_cast<double>(digits);
  value = power >= 0 ? d * kPowers[power] : d / kPowers[-power];
  return true;
}

// The rarer ways are kept out of line, so that the first one costs no frame.
[[gnu::noinline]] bool scale_in_extended(std::uint64_t digits, std::int64_t power, double& value) {
  static constexpr auto kPowers = powers_of_ten<long double, kMaxExactExtendedPower>();
  // A power beyond the table: what fits exactly moves into the digits.
  while (power > kMaxExactExtendedPower && digits <= std::numeric_limits<std::uint64_t>::max() / 10) {
    digits *= 10;
    --power;
  }
  if (power > kMaxExactExtendedPower || power < -kMaxExactExtendedPower) return false;
  const long double wide = static_cast<long double>(digits);
  const long double scaled = power >= 0 ? wide * kPowers[power] : wide / kPowers[-power];
  std::uint64_t significand;  // the first 8 bytes of the x87 format
  std::memcpy(&significand, &scaled, sizeof significand);
  if ((significand & 0x7FF) == 0x400) return false;  // a midpoint between two doubles
  value = static_cast<double>(scaled);
  return true;
}

[[gnu::noinline]] double scale_by_conversion(std::uint64_t digits, std::int64_t power) {
  char text[48];  // 20 digits, "e", a sign and at most 3 digits
  char* end = std::to_chars(text, text + 24, digits).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, power).ptr;
  double value = 0;
  if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range) {
    // Given both for a value beyond the doubles and for one that rounds to
    // zero; digits >= 1 here, so the sign of the power tells which.
    return power > 0 ? HUGE_VAL : 0.0;
  }
  return value;
}

}  // namespace

double scale_decimal(std::uint64_t digits, std::int64_t power) {
  if (digits == 0) return 0.0;
  power = std::clamp(power, kMinPower, kMaxPower);
  double value;
  if (scale_exactly(digits, power, value)) [[likely]] return value;
  if (scale_in_extended(digits, power, value)) return value;
  return scale_by_conversion(digits, power);
}

}  // namespace ornavel
