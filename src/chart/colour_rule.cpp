#include "chart/colour_rule.hpp"

#include <array>

#include "chart/extended_math.hpp"

namespace ornavel {

namespace {

enum class UnitAction : std::uint8_t {
  kBrightest,  // not a time: the brightest grey, no arithmetic
  kMarker,     // not a time: the marker red, no arithmetic
  kSeconds,    // already seconds: straight to the logarithm
  kScale,      // multiply by the unit's factor first
};

struct Unit {
  UnitCode code;
  UnitAction action;
  Extended factor;  // exact copy of the factor at its stored width
};

constexpr UnitCode code(const char (&text)[3]) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1])};
}

// The factors keep the width they are stored at: the 32-bit float nearest to
// each power of ten, 60 and 3600 as 32-bit floats, days and years as 64-bit
// floats. Widening them to Extended keeps their values exactly.
constexpr Extended as_float(float factor) { return factor; }
constexpr Extended as_double(double factor) { return factor; }

// Searched in this order; the first equal code decides.
constexpr std::array<Unit, 17> kUnits{{
    {code("st"), UnitAction::kBrightest, 0},
    {code("un"), UnitAction::kMarker, 0},
    {code("ys"), UnitAction::kScale, as_float(1e-24f)},
    {code("zs"), UnitAction::kScale, as_float(1e-21f)},
    {code("as"), UnitAction::kScale, as_float(1e-18f)},
    {code("fs"), UnitAction::kScale, as_float(1e-15f)},
    {code("ps"), UnitAction::kScale, as_float(1e-12f)},
    {code("ns"), UnitAction::kScale, as_float(1e-9f)},
    {code("us"), UnitAction::kScale, as_float(1e-6f)},
    {code("ms"), UnitAction::kScale, as_float(1e-3f)},
    {code("s "), UnitAction::kSeconds, 0},
    {code("m "), UnitAction::kScale, as_float(60.0f)},
    {code("mi"), UnitAction::kScale, as_float(60.0f)},
    {code("h "), UnitAction::kScale, as_float(3600.0f)},
    {code("d "), UnitAction::kScale, as_double(86400.0)},
    {code("y "), UnitAction::kScale, as_double(31556926.0)},
    {code("a "), UnitAction::kScale, as_double(31556926.0)},
}};

const Unit* find_unit(UnitCode folded) {
  for (const Unit& unit : kUnits) {
    if (unit.code == folded) return &unit;
  }
  return nullptr;
}

constexpr float kBrightest = 63.0f;
constexpr float kMarker = 255.0f;
constexpr float kBlack = 0.0f;

}  // namespace

UnitCode fold_unit_code(UnitCode code) {
  for (std::uint8_t& byte : code) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte + ('a' - 'A'));
  }
  return code;
}

UnitKind unit_kind(UnitCode folded) {
  const Unit* unit = find_unit(folded);
  if (unit == nullptr) return UnitKind::kNotInTable;
  switch (unit->action) {
    case UnitAction::kBrightest: return UnitKind::kStable;
    case UnitAction::kMarker: return UnitKind::kUnknown;
    case UnitAction::kSeconds:
    case UnitAction::kScale: break;
  }
  return UnitKind::kTime;
}

std::optional<double> seconds_in_unit(UnitCode folded) {
  const Unit* unit = find_unit(folded);
  if (unit == nullptr) return std::nullopt;
  switch (unit->action) {
    case UnitAction::kBrightest:
    case UnitAction::kMarker: return std::nullopt;
    case UnitAction::kSeconds: return 1.0;
    case UnitAction::kScale: break;
  }
  return static_cast<double>(unit->factor);
}

float ln10_constant() {
  const float ten = 10.0f;
  return static_cast<float>(natural_log(ten));
}

float colour_rule(float duration, UnitCode folded, float ln10, RunControl& control, StepId where) {
  // Selection: comparing codes cannot fail, so it needs no step of its own.
  const Unit* unit = find_unit(folded);
  if (unit == nullptr) return kBlack;
  if (unit->action == UnitAction::kBrightest) return kBrightest;
  if (unit->action == UnitAction::kMarker) return kMarker;

  // Each step below stands alone: when one fails, the next works on whatever
  // the failing one left in t and index.
  float t = duration;
  float index = kBlack;
  if (unit->action == UnitAction::kScale) {
    // Every such product is exact at 64 bits, so this is one rounding to float.
    control.run(where, [&] { store_rounded(t, static_cast<Extended>(t) * unit->factor); });
  }
  control.run(where, [&] { t = decimal_log(t, ln10); });
  control.run(where, [&] {
    // t * 6 and the division by 4 are exact; only the addition of 60 rounds.
    const Extended six_t = static_cast<Extended>(t) * 6;
    const Extended shifted = six_t + 60;
    store_floor(index, shifted / 4);
  });
  control.run(where, [&] {
    if (!(index > 0.0f)) index = 0.0f;
  });
  control.run(where, [&] {
    if (index >= 63.0f) index = 63.0f;
  });
  return index;
}

}  // namespace ornavel
