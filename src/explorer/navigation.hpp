#pragma once
// Moving the selection: to the nearest record in a direction (W, A, S, D:
// up, left, down, right on the chart as drawn, row 0 at the top) and to the
// record nearest to a point (a click).
#include <cstddef>
#include <optional>

#include "explorer/explorer_table.hpp"

namespace ornavel::explorer {

enum class Direction : std::uint8_t { kUp, kLeft, kDown, kRight };

// The nearest record from record `from` on that side of it: among those
// within 45 degrees of the direction the nearest centre (ties: the smaller
// sideways offset, then table order); when none lies within 45 degrees, the
// nearest centre anywhere on that side. Records on `from`'s own cell are not
// on any side. None when nothing lies that way.
std::optional<std::size_t> nearest_in_direction(const Table& table, std::size_t from, Direction direction);

// The record at a point of the chart, in cells (column 216.5, row 98.5 is the
// middle of that cell): the last record on the cell the point is in (the one
// the old picture shows), else the one with the nearest centre within
// `reach` cells; none further away or without records.
std::optional<std::size_t> nearest_to(const Table& table, double column, double row, double reach = 1.5);

}  // namespace ornavel::explorer
