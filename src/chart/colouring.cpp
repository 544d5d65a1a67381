/*
 * Ties the palette entries and the colour names to the indices that colour_rule returns, so a
 * change to that range must be matched here.
 */
#include "chart/colouring.hpp"

#include "chart/colour_rule.hpp"

namespace ornavel {
namespace {

class GreyRamp final : public Colouring {
 public:
  // Index 0, the rule's black, lies outside the ramp, and marker() does not set it either.
  Ramp ramp() const override { return {1, 63}; }
  // 65793 is 0x010101: the same level in all three.
  double ramp_value(float index) const override { return static_cast<double>(index) * 65793.0; }
  // 63 is 0x00003F: red is the lowest byte, green and blue stay 0.
  Entry marker() const override { return {255, 63}; }  // red at full level

  float colour_of(float duration, UnitCode folded, float ln10, RunControl& control, StepId where) const override {
    return colour_rule(duration, folded, ln10, control, where);
  }

  std::string colour_name(std::uint8_t index) const override {
    if (index == 0) return "black 0";
    if (index == 255) return "red 255";
    return "grey " + std::to_string(index);
  }
  std::string drawn_in(std::uint8_t index) const override {
    if (index == 0) return "black";
    if (index == 255) return "in red";
    return "in grey " + std::to_string(index);
  }
};

}  // namespace

// Built on the first call and kept until the program exits, so callers may hold the reference.
const Colouring& grey_ramp() {
  static const GreyRamp ramp;
  return ramp;
}

}  // namespace ornavel
