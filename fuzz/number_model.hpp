#pragma once
// The value of a decimal number in a text, worked out the plain way: its
// first 19 significant digits and the power of ten they stand at, rounded by
// the C library's correctly rounding conversion. The fuzz target holds the
// program's number rules to it: the same value, or one a unit in the last
// place away, and Overflow exactly where the value is beyond the doubles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "chart/number_rules.hpp"

namespace ornavel::model {

struct DecimalValue {
  bool zero = false;      // no number, or all its digits zero: +0
  double value = 0;       // the correctly rounded value otherwise (may be infinite)
};

// Nothing for the texts the model leaves alone: the hexadecimal and octal
// forms, and a number followed by a type mark that can refuse it.
inline std::optional<DecimalValue> decimal_value(Bytes text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto blank = [&](std::size_t at) {
    const std::uint8_t b = text[at];
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
  };
  auto skip_blanks = [&] {
    while (i < n && blank(i)) ++i;
  };
  auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };

  skip_blanks();
  if (i < n && text[i] == '&') return std::nullopt;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string significant;
  std::int64_t power = 0;
  bool point = false;
  int digits = 0;
  for (;; ++i) {
    skip_blanks();
    if (i >= n) break;
    if (digit(i)) {
      ++digits;
      const char d = static_cast<char>(text[i]);
      if (significant.empty() && d == '0') {
        if (point) --power;
      } else if (significant.size() < 19) {
        significant += d;
        if (point) --power;
      } else if (!point) {
        ++power;  // an ignored digit still moves the point
      }
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return DecimalValue{true, 0};
  skip_blanks();
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    skip_blanks();
    bool negative_exponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    std::int64_t exponent = 0;
    for (;; ++i) {
      skip_blanks();
      if (i >= n || !digit(i)) break;
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
    }
    power += negative_exponent ? -exponent : exponent;
  }
  skip_blanks();
  if (i < n && (text[i] == '%' || text[i] == '&' || text[i] == '@')) return std::nullopt;
  if (significant.empty()) return DecimalValue{true, 0};
  const std::string written = (negative ? "-" : "") + significant + "e" + std::to_string(power);
  return DecimalValue{false, std::strtod(written.c_str(), nullptr)};
}

// A text that is only a whole number - an optional minus sign and digits -
// within -32768..32767: an integer field takes it exactly. Nothing for any
// other text.
inline std::optional<std::int16_t> written_whole_number(Bytes text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
    value = std::min<std::int64_t>(value * 10 + (text[k] - '0'), 1'000'000);
  }
  if (i == 1) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

}  // namespace ornavel::model
