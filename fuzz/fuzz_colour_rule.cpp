// The colour rule on arbitrary 32-bit durations (NaN, infinities and
// subnormals included) and arbitrary two-byte unit codes.
//
// Input: groups of six bytes, a duration's bits (little-endian) and a code.
//
// Properties, under the next-step trap as in the plot loop:
// - nothing escapes the rule: no exception, the trap state and the handling
//   state unchanged;
// - the colour index is whole and 0..63 or 255, and fits the 16-bit plot;
// - "st" gives 63 and "un" 255 whatever the duration, a code outside the unit
//   table 0; folding case changes only A..Z and twice is once;
// - for a time unit, a larger duration of the same sign never gets a smaller
//   index, and the index is within one of the double-precision estimate.
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "chart/colour_rule.hpp"
#include "runctl/trap.hpp"

namespace ornavel {
namespace {

[[noreturn]] void fail(const char* what, float duration, UnitCode code) {
  std::fprintf(stderr, "property violated: %s (duration %a, code %02x %02x)\n", what, duration, code[0], code[1]);
  std::abort();
}

constexpr StepId kWhere{0, 14, 5};

float colour_under_next_step_trap(float duration, UnitCode folded, float ln10) {
  RunControl control;
  control.arm(TrapState::kNextStep);
  float index = -1;
  try {
    index = colour_rule(duration, folded, ln10, control, kWhere);
  } catch (...) {
    fail("the colour rule let something escape the next-step trap", duration, folded);
  }
  if (control.trap_state() != TrapState::kNextStep || control.handling()) {
    fail("the colour rule changed the trap state", duration, folded);
  }
  return index;
}

// The factor of a time unit, or nothing for "st", "un" and codes outside the table.
std::optional<double> seconds_per_unit(UnitCode folded) {
  struct Unit {
    char code[3];
    double factor;
  };
  static constexpr Unit kUnits[] = {
      {"ys", 1e-24}, {"zs", 1e-21}, {"as", 1e-18}, {"fs", 1e-15}, {"ps", 1e-12}, {"ns", 1e-9},
      {"us", 1e-6},  {"ms", 1e-3},  {"s ", 1},     {"m ", 60},    {"mi", 60},    {"h ", 3600},
      {"d ", 86400}, {"y ", 31556926}, {"a ", 31556926}};
  for (const Unit& u : kUnits) {
    if (folded[0] == static_cast<std::uint8_t>(u.code[0]) && folded[1] == static_cast<std::uint8_t>(u.code[1])) {
      return u.factor;
    }
  }
  return std::nullopt;
}

// The index in double precision: one grey step per factor 10^(2/3) above
// 10^(-10), or the failed logarithm's ⌊1.5 t + 15⌋ on the seconds value.
double estimate(double seconds) {
  double index;
  if (std::isinf(seconds)) {
    index = seconds > 0 ? 63 : 0;
  } else if (seconds > 0) {
    index = std::floor(1.5 * std::log10(seconds) + 15);
  } else {
    index = std::floor(1.5 * seconds + 15);
  }
  return std::clamp(index, 0.0, 63.0);
}

void check_one(float duration, UnitCode code, float ln10) {
  const UnitCode folded = fold_unit_code(code);
  for (int i = 0; i < 2; ++i) {
    const bool letter = code[i] >= 'A' && code[i] <= 'Z';
    if (folded[i] != (letter ? code[i] + 32 : code[i])) fail("folding changed more than A..Z", duration, code);
  }
  if (fold_unit_code(folded) != folded) fail("folding twice differs from once", duration, code);

  const float index = colour_under_next_step_trap(duration, folded, ln10);
  const bool whole = index == std::floor(index);
  if (!whole || !((index >= 0 && index <= 63) || index == 255)) fail("index not 0..63 or 255", duration, folded);
  if (colour_under_next_step_trap(duration, folded, ln10) != index) fail("the same record coloured twice differs", duration, folded);

  const bool st = folded == UnitCode{'s', 't'};
  const bool un = folded == UnitCode{'u', 'n'};
  const std::optional<double> factor = seconds_per_unit(folded);
  if (st && index != 63) fail("st not at 63", duration, folded);
  if (un && index != 255) fail("un not 255", duration, folded);
  if (!st && !un && !factor && index != 0) fail("a code outside the table not 0", duration, folded);
  if (!factor || std::isnan(duration)) return;
  if (index == 255) fail("a time unit gave the marker red", duration, folded);

  // The seconds value as the scaling step stores it (a float, perhaps infinite).
  const double scaled = static_cast<double>(duration) * *factor;
  const float seconds = static_cast<float>(scaled);
  // Within a few of the smallest subnormals of zero, whether the scaling step
  // stores 0 (a failed logarithm: grey 15) or a subnormal (grey 0) turns on the
  // float factor and a single rounding, which this double-precision estimate
  // does not reproduce; neither property below holds across that jump.
  if (std::fabs(scaled) < 0x1p-146) return;
  const double expected = estimate(seconds);
  if (std::fabs(expected - index) > 1) {
    std::fprintf(stderr, "index %g, estimate %g for %a s\n", index, expected, static_cast<double>(seconds));
    fail("index far from its estimate", duration, folded);
  }

  // The next float away from zero on the same side: never a smaller index.
  if (duration != 0 && std::isfinite(duration)) {
    const float larger = std::nextafter(duration, std::numeric_limits<float>::infinity());
    if (std::isfinite(larger) && (larger > 0) == (duration > 0) && larger != 0) {
      if (colour_under_next_step_trap(larger, folded, ln10) < index) {
        fail("a larger duration got a smaller index", duration, folded);
      }
    }
  }
}

}  // namespace
}  // namespace ornavel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ornavel;
  static const float ln10 = ln10_constant();
  for (std::size_t at = 0; at + 6 <= size && at < 6 * 256; at += 6) {
    std::uint32_t bits = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
                         static_cast<std::uint32_t>(data[at + 2]) << 16 |
                         static_cast<std::uint32_t>(data[at + 3]) << 24;
    float duration;
    std::memcpy(&duration, &bits, sizeof duration);
    check_one(duration, UnitCode{data[at + 4], data[at + 5]}, ln10);
  }
  return 0;
}
