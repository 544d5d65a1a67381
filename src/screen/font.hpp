#pragma once
#include <array>
#include <cstdint>

namespace ornavel {

// The 8 x 8 glyph of a character: eight rows, top first, bit 7 the leftmost pixel.
// Characters outside 32..126 have glyphs too (blank or a simple shape).
const std::array<std::uint8_t, 8>& glyph(std::uint8_t code);

}  // namespace ornavel
