#pragma once
// What a display shows: a 320 x 200 picture of palette indices, its 256-entry
// palette of 6-bit levels, and a counter that grows with every change of
// either, so a display can tell whether it has something new to draw.
#include <cstdint>

namespace ornavel {

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // each 0..63
  friend constexpr bool operator==(const Rgb6&, const Rgb6&) = default;
};

// The 8-bit colour of a 6-bit level, for every picture made from a frame (the
// window, PNG files): the full range, 63 becomes 255.
constexpr std::uint8_t eight_bit_level(std::uint8_t level) {
  level &= 0x3F;
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

// A view of a picture that stays where it is for the whole run: the display
// keeps the view and reads through it whenever it redraws.
struct FrameView {
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;

  const std::uint8_t* pixels = nullptr;   // kWidth * kHeight indices, top row first
  const Rgb6* palette = nullptr;          // 256 entries
  const std::uint64_t* changes = nullptr; // the change counter

  friend bool operator==(const FrameView&, const FrameView&) = default;
};

}  // namespace ornavel
