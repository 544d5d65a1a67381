#include "chart/number_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "runctl/error.hpp"

namespace ornavel {
namespace {

constexpr int kNoMark = -1;
constexpr int kMaxSignificantDigits = 19;
// The power of ten is limited to this range before scaling; beyond it every
// 19-digit mantissa overflows or underflows anyway.
constexpr std::int64_t kMinPower = -346;
constexpr std::int64_t kMaxPower = 314;
// Exponent digits beyond this only saturate (the power is clamped later).
constexpr std::int64_t kExponentCap = 1'000'000;

// Blanks inside a decimal number are ignored wherever they stand.
bool is_inner_blank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Whether a type mark may follow a number of the given kind.
struct MarkRules {
  bool fits_int16;   // for "%"
  bool fits_int32;   // for "&"
  bool fits_fixed;   // for "@"
};

void check_type_mark(int mark, const MarkRules& rules) {
  bool accepted = true;
  switch (mark) {
    case '%': accepted = rules.fits_int16; break;
    case '&': accepted = rules.fits_int32; break;
    case '@': accepted = rules.fits_fixed; break;
    default: break;  // "!" and "#" suit any number; other bytes are no mark
  }
  if (!accepted) raise_error(err::kTypeMismatch);
}

int digit_in_base(std::uint8_t b, unsigned base) {
  int d = -1;
  if (is_digit(b)) d = b - '0';
  else if (b >= 'A' && b <= 'F') d = b - 'A' + 10;
  else if (b >= 'a' && b <= 'f') d = b - 'a' + 10;
  return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// "&H1F", "&O17" or "&17": at most 16 bits is a 16-bit two's complement
// number, 17 to 32 bits a 32-bit one. More than 32 bits raises Overflow (our
// choice; the program has no wider integer). An at-sign mark is accepted after
// these forms, as after any whole number that fits.
double radix_value(Bytes text, std::size_t i) {
  const std::size_t n = text.size();
  ++i;  // the ampersand
  unsigned base = 8;
  if (i < n && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < n && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  std::uint64_t value = 0;
  bool too_wide = false;
  for (int d; i < n && (d = digit_in_base(text[i], base)) >= 0; ++i) {
    if (!too_wide) {
      value = value * base + static_cast<unsigned>(d);
      too_wide = value > 0xFFFF'FFFFu;
    }
  }
  const int mark = i < n ? text[i] : kNoMark;
  check_type_mark(mark, {.fits_int16 = !too_wide && value <= 0xFFFFu,
                         .fits_int32 = !too_wide && value < 0x8000'0000u,
                         .fits_fixed = true});
  if (too_wide) raise_error(err::kOverflow);
  if (value <= 0xFFFFu) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// m * 10^power, rounded to the nearest double (ties to even). Both ways below
// round the exact product once, so the result is the correctly rounded value
// of the 19-digit number: within the allowed one unit in the last place, with
// no error at all.
double scale_by_power_of_ten(std::uint64_t m, std::int64_t power) {
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Mantissa and power both exact as doubles: one IEEE operation.
  if (m <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
    const double dm = static_cast<double>(m);
    return power >= 0 ? dm * kExactPowers[power] : dm / kExactPowers[-power];
  }
  // Otherwise a correctly rounded text conversion of "<m>e<power>".
  char text[48];  // 20 digits, "e", a sign and at most 3 digits
  char* end = std::to_chars(text, text + 24, m).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, power).ptr;
  double value = 0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Reported both for overflow and for underflow to zero; m >= 1 here, so
    // the sign of the power tells which.
    if (power > 0) raise_error(err::kOverflow);
    return 0.0;
  }
  return value;
}

struct DecimalNumber {
  bool negative = false;
  bool point = false;
  bool exponent = false;
  bool negative_exponent = false;
  int digits = 0;               // digits written before the exponent
  int significant = 0;          // significant digits seen, capped at 20
  std::uint64_t mantissa = 0;   // the first 19 significant digits
  std::int64_t shift = 0;       // power of ten from the point and dropped digits
  std::int64_t fraction_digits = 0;
  std::int64_t exponent_value = 0;

  void add_digit(unsigned d) {
    ++digits;
    if (point) ++fraction_digits;
    if (significant == 0 && d == 0) {
      if (point) --shift;  // a leading zero does not count, but moves the point
    } else if (significant < kMaxSignificantDigits) {
      mantissa = mantissa * 10 + d;
      ++significant;
      if (point) --shift;
    } else {
      significant = kMaxSignificantDigits + 1;  // more than 19: ignored digits
      if (!point) ++shift;
    }
  }

  // The written whole number fits [-limit_negative, limit_positive].
  bool whole_within(std::uint64_t limit_positive, std::uint64_t limit_negative) const {
    return !point && !exponent && significant <= kMaxSignificantDigits &&
           mantissa <= (negative ? limit_negative : limit_positive);
  }

  // The value times 10 000 fits a signed 64-bit integer, with at most four
  // digits after the point and no exponent.
  bool fixed_point_fits() const {
    if (exponent || fraction_digits > 4 || significant > kMaxSignificantDigits) return false;
    std::uint64_t scale = 1;
    for (std::int64_t i = fraction_digits; i < 4; ++i) scale *= 10;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    return mantissa <= limit / scale;
  }

  double value() const {
    if (mantissa == 0) return 0.0;  // all digits zero: +0, also with a minus sign
    const std::int64_t signed_exponent = negative_exponent ? -exponent_value : exponent_value;
    const std::int64_t power = std::clamp(shift + signed_exponent, kMinPower, kMaxPower);
    const double magnitude = scale_by_power_of_ten(mantissa, power);
    if (magnitude == 0.0) return 0.0;
    return negative ? -magnitude : magnitude;
  }
};

double decimal_value(Bytes text, std::size_t i) {
  const std::size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && is_inner_blank(text[i])) ++i;
  };
  DecimalNumber number;
  skip_blanks();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    number.negative = text[i] == '-';
    ++i;
  }
  for (;;) {
    skip_blanks();
    if (i >= n) break;
    const std::uint8_t b = text[i];
    if (is_digit(b)) {
      number.add_digit(b - '0');
    } else if (b == '.' && !number.point) {
      number.point = true;
    } else {
      break;
    }
    ++i;
  }
  if (number.digits == 0) return 0.0;  // no number begins here

  skip_blanks();
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    number.exponent = true;  // the letter alone counts: 12E is 12 with exponent 0
    ++i;
    skip_blanks();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      number.negative_exponent = text[i] == '-';
      ++i;
    }
    for (;;) {
      skip_blanks();
      if (i >= n || !is_digit(text[i])) break;
      number.exponent_value = std::min(number.exponent_value * 10 + (text[i] - '0'), kExponentCap);
      ++i;
    }
  }
  skip_blanks();

  // The mark is checked before the value is formed: a mark that does not suit
  // the way the number is written is a type mismatch whatever its magnitude.
  const int mark = i < n ? text[i] : kNoMark;
  check_type_mark(mark, {.fits_int16 = number.whole_within(32767, 32768),
                         .fits_int32 = number.whole_within(0x7FFF'FFFF, 0x8000'0000),
                         .fits_fixed = number.fixed_point_fits()});
  return number.value();
}

// The common case: a short plain decimal, an optional minus sign and at most
// 15 digits with at most one point, nothing else. Mantissa and power of ten
// are then exact doubles and one division rounds correctly; every other text
// takes the general way, which gives the same value.
bool plain_decimal(Bytes text, double& value) {
  const std::size_t n = text.size();
  if (n == 0 || n > 17) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::uint64_t m = 0;
  int digits = 0;
  int point_at = -1;
  for (; i < n; ++i) {
    const std::uint8_t b = text[i];
    if (is_digit(b)) {
      m = m * 10 + (b - '0');
      ++digits;
    } else if (b == '.' && point_at < 0) {
      point_at = digits;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const int fraction = point_at < 0 ? 0 : digits - point_at;
  const double whole = static_cast<double>(m);
  const double magnitude = fraction == 0 ? whole : whole / kPowers[fraction];
  value = m == 0 || text[0] != '-' ? magnitude : -magnitude;
  return true;
}

Bytes window_after_blanks(Bytes text, std::size_t window) {
  std::size_t start = 0;
  while (start < text.size() && is_leading_blank(text[start])) ++start;
  return text.subspan(start, std::min(window, text.size() - start));
}

}  // namespace

double number_value(Bytes text) {
  if (double value; plain_decimal(text, value)) return value;
  std::size_t i = 0;
  while (i < text.size() && is_leading_blank(text[i])) ++i;
  if (i < text.size() && text[i] == '&') return radix_value(text, i);
  return decimal_value(text, i);
}

double numeric_field_value(Bytes field_text) {
  return number_value(window_after_blanks(field_text, kNumericFieldWindow));
}

double numeric_value_of_text(Bytes text) {
  return number_value(window_after_blanks(text, kTextValueWindow));
}

bool plain_whole_number(Bytes text, std::int16_t& value) {
  const std::size_t n = text.size();
  const bool negative = n > 0 && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (n == first || n - first > 5) return false;
  std::int32_t m = 0;
  for (std::size_t i = first; i < n; ++i) {
    if (!is_digit(text[i])) return false;
    m = m * 10 + (text[i] - '0');
  }
  if (negative) m = -m;
  if (m < -32768 || m > 32767) return false;
  value = static_cast<std::int16_t>(m);
  return true;
}

std::int16_t to_integer_field(double value) {
  if (!(value >= -32768.5 && value <= 32767.5)) raise_error(err::kOverflow);
  std::int32_t whole = static_cast<std::int32_t>(value);  // towards zero
  const double fraction = value - whole;                  // exact, in (-1, 1)
  const bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) ++whole;
  if (fraction < -0.5 || (fraction == -0.5 && odd)) --whole;
  if (whole < -32768 || whole > 32767) raise_error(err::kOverflow);
  return static_cast<std::int16_t>(whole);
}

float to_float_field(double value) {
  // Halfway between the largest float and 2^128: from here on the nearest
  // float (ties to even) is an infinity.
  constexpr double kFirstOverflowing = 0x1.ffffffp127;
  if (!(std::fabs(value) < kFirstOverflowing)) raise_error(err::kOverflow);
  const float f = static_cast<float>(value);
  return f == 0.0f ? 0.0f : f;
}

}  // namespace ornavel
