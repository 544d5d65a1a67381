#pragma once
// A place in the data table as an editor shows it: a line ends at a line
// feed, a carriage return and line feed, or a carriage return alone; lines
// and columns count from 1, columns in bytes. Later places compare greater.
#include <compare>
#include <cstdint>

namespace ornavel {

struct TablePosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  friend auto operator<=>(const TablePosition&, const TablePosition&) = default;
};

}  // namespace ornavel
