// The adapter's standard 256-colour palette, built from its regular layout
// rather than typed in: sixteen standard colours, sixteen greys, nine hue
// circles (three intensities by three saturations), eight blacks.
#include <array>
#include <cstdint>

#include "screen/palette.hpp"

namespace ornavel {
namespace {

using Palette = std::array<Rgb6, 256>;
using Levels = std::array<std::uint8_t, 5>;  // lo .. hi of one hue circle

constexpr Rgb6 kStandardColours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   // black, blue, green, cyan
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},  // red, magenta, brown, light grey
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},  // dark grey, light blue, light green, light cyan
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},  // light red, light magenta, yellow, white
};

constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Per intensity (high, medium, low), the levels of the high, medium and low
// saturation circles.
constexpr Levels kCircleLevels[3][3] = {
    {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
    {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
    {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
};

constexpr int kFirstCircleEntry = 32;
constexpr int kCircleSize = 24;

// 24 entries from blue round through magenta, red, yellow, green and cyan back
// towards blue: six legs, each moving one channel through the levels in four steps.
constexpr void add_hue_circle(Palette& palette, int first, const Levels& levels) {
  enum Channel { kRed, kGreen, kBlue };
  struct Leg {
    Channel channel;
    bool rising;
  };
  constexpr Leg kLegs[6] = {{kRed, true},   {kBlue, false}, {kGreen, true},
                            {kRed, false},  {kBlue, true},  {kGreen, false}};
  std::uint8_t level[3] = {levels[0], levels[0], levels[4]};  // start at blue
  int entry = first;
  for (const Leg& leg : kLegs) {
    for (int step = 0; step < 4; ++step) {
      palette[entry++] = Rgb6{level[kRed], level[kGreen], level[kBlue]};
      level[leg.channel] = leg.rising ? levels[step + 1] : levels[3 - step];
    }
  }
}

constexpr Palette build_default_palette() {
  Palette palette{};  // entries 248..255 stay black
  for (int i = 0; i < 16; ++i) {
    palette[i] = kStandardColours[i];
    palette[16 + i] = Rgb6{kGreys[i], kGreys[i], kGreys[i]};
  }
  int entry = kFirstCircleEntry;
  for (const auto& intensity : kCircleLevels) {
    for (const Levels& levels : intensity) {
      add_hue_circle(palette, entry, levels);
      entry += kCircleSize;
    }
  }
  return palette;
}

constexpr Palette kDefaultPalette = build_default_palette();

}  // namespace

const std::array<Rgb6, 256>& default_palette() { return kDefaultPalette; }

}  // namespace ornavel
