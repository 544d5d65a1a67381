#include "chart/number_syntax.hpp"

#include <algorithm>
#include <array>

#include "runctl/error.hpp"

namespace ornavel {
namespace {

constexpr int kNoMark = -1;
constexpr int kMaxSignificantDigits = 19;
// Exponent digits beyond this only saturate: the scaling limits the power to
// a few hundred anyway.
constexpr std::int64_t kExponentCap = 1'000'000;

bool is_type_mark(int b) { return b == '!' || b == '#' || b == '%' || b == '&' || b == '@'; }

// Blanks inside a decimal number are ignored wherever they stand.
bool is_inner_blank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool is_exponent_letter(std::uint8_t b) { return b == 'E' || b == 'e' || b == 'D' || b == 'd'; }

// Whether a type mark may follow a number written the way it is.
struct MarkRules {
  bool fits_int16;  // for "%"
  bool fits_int32;  // for "&"
  bool fits_fixed;  // for "@"
};

[[gnu::noinline]] void check_type_mark(int mark, const MarkRules& rules) {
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

// "&H1F", "&O17" or "&17" from the ampersand at `i`. No blanks inside; the
// number ends at the first byte that is no digit of its base. At most 16 bits
// is a 16-bit two's complement number, 17 to 32 bits a 32-bit one; more than
// 32 bits raises Overflow (the program has no wider integer). An at-sign mark
// is accepted after these forms, as after any whole number that fits.
[[gnu::noinline]] WrittenNumber hex_or_octal(Bytes text, std::size_t i) {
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
  for (; i < n && kDigitValues[text[i]] < base; ++i) {
    if (!too_wide) {
      value = value * base + kDigitValues[text[i]];
      too_wide = value > 0xFFFF'FFFFu;
    }
  }
  check_type_mark(i < n ? text[i] : kNoMark, {.fits_int16 = !too_wide && value <= 0xFFFFu,
                                               .fits_int32 = !too_wide && value < 0x8000'0000u,
                                               .fits_fixed = true});
  if (too_wide) raise_error(err::kOverflow);
  WrittenNumber number{.form = WrittenNumber::Form::kHexOrOctal};
  number.whole = value <= 0xFFFFu ? static_cast<std::int16_t>(static_cast<std::uint16_t>(value))
                                  : static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  number.end = i < n && is_type_mark(text[i]) ? i + 1 : i;
  return number;
}

// The digits of a decimal number as they come, with what the type marks ask
// about the way it is written.
class DecimalDigits {
 public:
  void add_digit(unsigned d) {
    ++written_;
    fraction_digits_ += point_;
    if (significant_ < kMaxSignificantDigits) {
      // A leading zero leaves the digits 0 and is not counted, but after the
      // point it moves the point like any digit.
      digits_ = digits_ * 10 + d;
      significant_ += digits_ != 0;
      shift_ -= point_;
    } else {
      significant_ = kMaxSignificantDigits + 1;  // more than 19: the rest is ignored
      shift_ += !point_;                         // but still moves the point
    }
  }
  // False for a second point, which ends the number.
  bool add_point() { return !point_ && (point_ = true); }
  void add_exponent_digit(unsigned d) { exponent_ = std::min(exponent_ * 10 + d, kExponentCap); }
  void mark_exponent(bool negative) {
    has_exponent_ = true;
    negative_exponent_ = negative;
  }

  bool any() const { return written_ > 0; }

  MarkRules mark_rules(bool negative) const {
    return {.fits_int16 = whole_within(negative, 32767, 32768),
            .fits_int32 = whole_within(negative, 0x7FFF'FFFF, 0x8000'0000),
            .fits_fixed = fixed_point_fits(negative)};
  }

  WrittenNumber number(bool negative, std::size_t end) const {
    return {.form = WrittenNumber::Form::kDecimal,
            .negative = negative,
            .digits = digits_,
            .power = shift_ + (negative_exponent_ ? -exponent_ : exponent_),
            .end = end};
  }

 private:
  // A whole number written without point or exponent within [-limit_negative, limit_positive].
  bool whole_within(bool negative, std::uint64_t limit_positive, std::uint64_t limit_negative) const {
    return !point_ && !has_exponent_ && significant_ <= kMaxSignificantDigits &&
           digits_ <= (negative ? limit_negative : limit_positive);
  }

  // No exponent, at most four digits after the point, and the value times
  // 10 000 fits a signed 64-bit integer.
  bool fixed_point_fits(bool negative) const {
    if (has_exponent_ || fraction_digits_ > 4 || significant_ > kMaxSignificantDigits) return false;
    std::uint64_t scale = 1;
    for (std::int64_t i = fraction_digits_; i < 4; ++i) scale *= 10;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    return digits_ <= limit / scale;
  }

  std::uint64_t digits_ = 0;
  int significant_ = 0;  // counts to 20 at most
  std::int64_t written_ = 0;
  std::int64_t fraction_digits_ = 0;
  std::int64_t shift_ = 0;
  std::int64_t exponent_ = 0;
  bool point_ = false;
  bool has_exponent_ = false;
  bool negative_exponent_ = false;
};

WrittenNumber decimal(Bytes text, std::size_t i) {
  const std::size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && is_inner_blank(text[i])) ++i;
  };
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Digits with at most one point, blanks anywhere among them.
  DecimalDigits digits;
  for (; i < n; ++i) {
    const std::uint8_t b = text[i];
    if (is_digit(b)) {
      digits.add_digit(b - '0');
    } else if (!is_inner_blank(b) && !(b == '.' && digits.add_point())) {
      break;
    }
  }
  if (!digits.any()) return {};  // no number begins here

  skip_blanks();
  // The letter alone counts: 12E is 12 with exponent 0.
  if (i < n && is_exponent_letter(text[i])) {
    ++i;
    skip_blanks();
    bool negative_exponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    digits.mark_exponent(negative_exponent);
    for (; i < n; ++i) {
      if (is_digit(text[i])) {
        digits.add_exponent_digit(text[i] - '0');
      } else if (!is_inner_blank(text[i])) {
        break;
      }
    }
  }
  skip_blanks();

  // The mark is judged on the way the number is written, before its value
  // exists: 1e400% is a type mismatch, not an overflow.
  const int mark = i < n ? text[i] : kNoMark;
  if (mark == '%' || mark == '&' || mark == '@') check_type_mark(mark, digits.mark_rules(negative));
  return digits.number(negative, is_type_mark(mark) ? i + 1 : i);
}

}  // namespace

WrittenNumber parse_number(Bytes text) {
  std::size_t i = 0;
  while (i < text.size() && is_leading_blank(text[i])) ++i;
  if (i < text.size() && text[i] == '&') return hex_or_octal(text, i);
  // Before the sign, carriage returns are blanks too.
  while (i < text.size() && is_inner_blank(text[i])) ++i;
  return decimal(text, i);
}

}  // namespace ornavel
