#pragma once
// The record store: four parallel arrays of 5001 entries, filled at indices
// 1..record count while the table is read. Index 0 is never written.
#include <array>
#include <cstdint>

namespace ornavel {

// Exactly two bytes of the unit field, space padded, letter case as read.
using UnitCode = std::array<std::uint8_t, 2>;

struct RecordStore {
  static constexpr int kCapacity = 5000;
  std::array<std::int16_t, kCapacity + 1> row{};
  std::array<std::int16_t, kCapacity + 1> column{};
  std::array<float, kCapacity + 1> duration{};
  std::array<UnitCode, kCapacity + 1> unit{};
};

}  // namespace ornavel
