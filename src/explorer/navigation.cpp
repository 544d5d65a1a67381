/*
 * Picks one record by geometry, with a linear pass over the table. The directional search gives
 * each candidate a tuple score and keeps the smallest. The point search asks first for the cell
 * under the point and measures distances only when that finds no record.
 */
#include "explorer/navigation.hpp"

#include <cmath>
#include <cstdlib>
#include <tuple>

namespace ornavel::explorer {

std::optional<std::size_t> nearest_in_direction(const Table& table, std::size_t from, Direction direction) {
  const Record& origin = table[from];
  // (ahead, sideways) of each record: ahead > 0 on the side the key points to.
  auto offsets = [&](const Record& r) {
    const int dx = r.column - origin.column, dy = r.row - origin.row;
    switch (direction) {
      case Direction::kUp: return std::pair{-dy, dx};
      case Direction::kDown: return std::pair{dy, dx};
      case Direction::kLeft: return std::pair{-dx, dy};
      case Direction::kRight: break;
    }
    return std::pair{dx, dy};
  };
  using Score = std::tuple<bool, long, int, std::size_t>;  // outside the cone, distance², |sideways|, id
  std::optional<Score> best;
  for (std::size_t id = 0; id < table.size(); ++id) {
    const auto [ahead, sideways] = offsets(table[id]);
    if (ahead <= 0) continue;
    const int side = std::abs(sideways);
    // Tuples compare left to right and false sorts before true, so a record inside the cone beats
    // a nearer one outside it: (3, 0) scores {false, 9, 0} and wins over (1, 2) with {true, 5, 2}.
    // The id comes last, so full ties go to table order.
    const Score score{side > ahead, static_cast<long>(ahead) * ahead + static_cast<long>(side) * side, side, id};
    if (!best || score < *best) best = score;
  }
  if (!best) return std::nullopt;
  return std::get<3>(*best);
}

std::optional<std::size_t> nearest_to(const Table& table, double column, double row, double reach) {
  const int cell_column = static_cast<int>(std::floor(column)), cell_row = static_cast<int>(std::floor(row));
  if (std::fabs(column) < 1e9 && std::fabs(row) < 1e9) {
    const std::vector<std::size_t> here = table.at(cell_row, cell_column);
    if (!here.empty()) return here.back();
  }
  std::optional<std::size_t> best;
  // Distances stay squared; the default reach of 1.5 gives 2.25, and a centre exactly at the limit
  // still counts.
  double best_distance = reach * reach;
  for (std::size_t id = 0; id < table.size(); ++id) {
    const double dx = table[id].column + 0.5 - column, dy = table[id].row + 0.5 - row;
    const double d = dx * dx + dy * dy;
    // The last of equally near records is the one the picture shows.
    if (d <= best_distance) {
      best_distance = d;
      best = id;
    }
  }
  return best;
}

}  // namespace ornavel::explorer
