#pragma once
// A colouring: how the chart gives its records their colours. It names the
// palette entries it draws with (set up by the main sequence before anything
// is drawn), picks each record's colour index, and names a colour for the
// window's title and the table check's messages. The main sequence,
// program/chart_records and chart/table_check all go through it, so another
// colouring is another implementation of this interface.
#include <cstdint>
#include <string>

#include "chart/record_store.hpp"
#include "runctl/trap.hpp"

namespace ornavel {

class Colouring {
 public:
  virtual ~Colouring() = default;

  // The palette's ramp: entries `first` to `last`, counted in steps of 1, all
  // set in one step of the main sequence.
  struct Ramp {
    float first = 0;
    float last = 0;
  };
  virtual Ramp ramp() const = 0;
  // Ramp entry `index`'s value (6-bit levels packed as 0x00BBGGRR), before it
  // is made a whole number.
  virtual double ramp_value(float index) const = 0;
  // One more entry, set in a step of its own after the ramp.
  struct Entry {
    std::int16_t index = 0;
    std::int32_t value = 0;
  };
  virtual Entry marker() const = 0;

  // One record's colour index (a whole number). Each step of its arithmetic
  // runs through `control`, labelled `where`, so a failing step is followed by
  // the next one on the values already stored.
  virtual float colour_of(float duration, UnitCode folded, float ln10, RunControl& control,
                          StepId where) const = 0;

  // A colour index as a title names it: "grey 40", "black 0", "red 255".
  virtual std::string colour_name(std::uint8_t index) const = 0;
  // How a message says a record is drawn in it: "black", "in grey 40".
  virtual std::string drawn_in(std::uint8_t index) const = 0;
};

// The chart's own colouring: one grey step per factor 10^(2/3) of the
// half-life (chart/colour_rule), entries 1..63 a grey ramp, 255 the marker red.
const Colouring& grey_ramp();

}  // namespace ornavel
