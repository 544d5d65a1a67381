#pragma once
// Durations to colour indices: seconds by the unit table, then one grey step
// per factor 10^(2/3) of the decimal logarithm, 1 s at grey 15.
#include <optional>

#include "chart/record_store.hpp"
#include "runctl/trap.hpp"

namespace ornavel {

// Letters A..Z become a..z; every other byte stays.
UnitCode fold_unit_code(UnitCode code);

// What a folded unit code is to the colour rule.
enum class UnitKind : std::uint8_t {
  kNotInTable,  // drawn black, whatever the duration
  kStable,      // "st": the brightest grey
  kUnknown,     // "un": the marker red
  kTime,        // a unit of time: the duration decides
};
UnitKind unit_kind(UnitCode folded);

// Seconds in one of a unit of time, as the unit table stores the factor (1
// for "s "); none for a code that is no unit of time.
std::optional<double> seconds_in_unit(UnitCode folded);

// ln 10 computed from the 32-bit float 10 and rounded to a 32-bit float.
float ln10_constant();

// The colour rule for one record: returns its colour index (a whole number,
// 0..63 or 255). Each of its steps (scaling, logarithm, index, lower clamp,
// upper clamp) runs through `control` as its own step, labelled `where`, so a
// failing step is followed by the next one on the values already stored.
float colour_rule(float duration, UnitCode folded, float ln10, RunControl& control, StepId where);

}  // namespace ornavel
