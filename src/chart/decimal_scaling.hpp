#pragma once
// The second stage of the number rules: a decimal number's digits times its
// power of ten, rounded to a double.
#include <cstdint>

namespace ornavel {

// The double nearest to digits * 10^power, ties to even: the correctly
// rounded value, so always within the one unit in the last place that the
// number rules allow. The power is first limited to -346..314, beyond which
// every 19-digit number overflows or underflows anyway. +infinity when the
// value rounds beyond the largest double, 0 when it is too small for any.
double scale_decimal(std::uint64_t digits, std::int64_t power);

}  // namespace ornavel
