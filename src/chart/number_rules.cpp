#include "chart/number_rules.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "runctl/error.hpp"
#include "runctl/whole_number.hpp"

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

// The value of every byte as a hexadecimal digit, 255 for none.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(255);
  for (int b = '0'; b <= '9'; ++b) values[b] = static_cast<std::uint8_t>(b - '0');
  for (int b = 'A'; b <= 'F'; ++b) values[b] = static_cast<std::uint8_t>(b - 'A' + 10);
  for (int b = 'a'; b <= 'f'; ++b) values[b] = static_cast<std::uint8_t>(b - 'a' + 10);
  return values;
}();

int digit_in_base(std::uint8_t b, unsigned base) {
  const unsigned d = kDigitValues[b];
  return d < base ? static_cast<int>(d) : -1;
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

// Powers of ten that the 64-bit significand of long double holds exactly
// (5^27 < 2^64).
constexpr int kMaxExactExtendedPower = 27;

constexpr std::array<long double, kMaxExactExtendedPower + 1> exact_extended_powers() {
  std::array<long double, kMaxExactExtendedPower + 1> powers{};
  long double p = 1;
  for (long double& entry : powers) {
    entry = p;
    p *= 10;
  }
  return powers;
}

// m * 10^power as one extended-precision operation, when both factors are
// exact there. Rounding that result to a double rounds the exact value
// correctly unless it lies exactly halfway between two doubles (a double
// rounding could then go the wrong way): those few give nothing, and the
// caller takes the slow way.
bool scale_in_extended(std::uint64_t m, std::int64_t power, double& value) {
  // A positive power beyond the table: move what fits exactly into m.
  static constexpr auto kPowers = exact_extended_powers();
  while (power > kMaxExactExtendedPower && m <= std::numeric_limits<std::uint64_t>::max() / 10) {
    m *= 10;
    --power;
  }
  if (power > kMaxExactExtendedPower || power < -kMaxExactExtendedPower) return false;
  const long double wide = static_cast<long double>(m);  // exact: m < 2^64
  const long double scaled = power >= 0 ? wide * kPowers[power] : wide / kPowers[-power];
  // The 64-bit significand: the double keeps its top 53 bits; the 11 below
  // them are exactly 1000 0000 000 only at a halfway point.
  std::uint64_t significand;
  std::memcpy(&significand, &scaled, sizeof significand);
  if ((significand & 0x7FF) == 0x400) return false;
  value = static_cast<double>(scaled);
  return true;
}

// m * 10^power, rounded to the nearest double (ties to even). Every way below
// rounds the exact product once (or, in extended precision, in a way that
// gives the same double), so the result is the correctly rounded value of the
// 19-digit number: within the allowed one unit in the last place, with no
// error at all.
double scale_by_power_of_ten(std::uint64_t m, std::int64_t power) {
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Mantissa and power both exact as doubles: one IEEE operation.
  if (m <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
    const double dm = static_cast<double>(m);
    return power >= 0 ? dm * kExactPowers[power] : dm / kExactPowers[-power];
  }
  if (double value; scale_in_extended(m, power, value)) return value;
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

  // Eight significant digits at once, as eight add_digit calls would take
  // them; only while they all still count (a first significant digit seen).
  bool add_eight_digits(const std::uint8_t* p) {
    if (significant == 0 || significant > kMaxSignificantDigits - 8) return false;
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if (!is_eight_digits(v)) return false;
    mantissa = mantissa * 100000000 + eight_digits_value(v);
    significant += 8;
    digits += 8;
    if (point) {
      fraction_digits += 8;
      shift -= 8;
    }
    return true;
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
  // Digits with at most one point, blanks anywhere among them.
  for (;;) {
    // Digits and blanks while every digit still counts, without a branch on
    // which of the two each byte is.
    while (i < n && number.significant > 0 && number.significant < kMaxSignificantDigits) {
      const std::uint8_t b = text[i];
      const unsigned d = static_cast<unsigned>(b - '0');
      const bool digit = d < 10;
      if (!digit && !is_inner_blank(b)) break;
      const std::uint64_t step = digit ? number.mantissa * 10 + d : number.mantissa;
      number.mantissa = step;
      number.significant += digit;
      number.digits += digit;
      number.fraction_digits += digit && number.point;
      number.shift -= digit && number.point;
      ++i;
    }
    while (i < n && is_digit(text[i])) {
      if (i + 8 <= n && number.add_eight_digits(text.data() + i)) {
        i += 8;
        continue;
      }
      number.add_digit(text[i] - '0');
      ++i;
    }
    if (i >= n) break;
    const std::uint8_t b = text[i];
    if (is_inner_blank(b)) {
      ++i;
    } else if (b == '.' && !number.point) {
      number.point = true;
      ++i;
    } else {
      break;
    }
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
  if (mark == '%' || mark == '&' || mark == '@') {  // every other byte suits any number
    check_type_mark(mark, {.fits_int16 = number.whole_within(32767, 32768),
                           .fits_int32 = number.whole_within(0x7FFF'FFFF, 0x8000'0000),
                           .fits_fixed = number.fixed_point_fits()});
  }
  return number.value();
}

// The common cases: a short plain decimal - an optional minus sign and at most
// 15 digits with at most one point - alone, or followed by an exponent (a
// letter, an optional sign, digits) and nothing else. Without an exponent,
// mantissa and power of ten are exact doubles and one division rounds
// correctly; with one, the value is formed as on the general way. Every other
// text takes the general way, which gives the same value.
bool plain_decimal(Bytes text, double& value) {
  const std::size_t n = text.size();
  if (n == 0 || n > 32) return false;
  // Digits at 16 and 17 mostly mean a mantissa too long for here: the general
  // way, without looking further.
  if (n > 17 && (is_digit(text[16]) || text[16] == '.') && is_digit(text[17])) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::uint64_t m = 0;
  int digits = 0;
  int point_at = -1;
  // A sign, 15 digits and a point at most; a longer mantissa stops here and
  // then fails the test for the exponent letter.
  for (const std::size_t end = std::min<std::size_t>(n, 17); i < end; ++i) {
    const std::uint8_t b = text[i];
    if (is_digit(b)) {
      m = m * 10 + (b - '0');
      ++digits;
    } else if (b == '.' && point_at < 0) {
      point_at = digits;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 15) return false;
  const int fraction = point_at < 0 ? 0 : digits - point_at;
  if (i == n) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double whole = static_cast<double>(m);
    const double magnitude = fraction == 0 ? whole : whole / kPowers[fraction];
    value = m == 0 || text[0] != '-' ? magnitude : -magnitude;
    return true;
  }
  const std::uint8_t letter = text[i++];
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
  DecimalNumber number;
  number.negative = text[0] == '-';
  number.mantissa = m;
  number.shift = -fraction;
  if (i < n && (text[i] == '+' || text[i] == '-')) number.negative_exponent = text[i++] == '-';
  for (; i < n && is_digit(text[i]); ++i) {
    number.exponent_value = std::min(number.exponent_value * 10 + (text[i] - '0'), kExponentCap);
  }
  if (i != n) return false;  // blanks, a type mark or more: the general way
  value = number.value();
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

std::int16_t to_integer_field(double value) { return to_int16(value); }

float to_float_field(double value) {
  // Halfway between the largest float and 2^128: from here on the nearest
  // float (ties to even) is an infinity.
  constexpr double kFirstOverflowing = 0x1.ffffffp127;
  if (!(std::fabs(value) < kFirstOverflowing)) raise_error(err::kOverflow);
  const float f = static_cast<float>(value);
  return f == 0.0f ? 0.0f : f;
}

}  // namespace ornavel
