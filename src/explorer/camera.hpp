#pragma once
// Where the chart lies in a window: one square cell per record at its
// (column, row), row 0 at the top. The camera maps cells to window pixels,
// from the whole chart fitting the window (the reset view) to cells of
// kMaxCell pixels, zooms around a point, pans, and says which labels a cell
// is big enough for. The axes' labels and the magic-number lines come from
// the table's Axes.
#include <string>
#include <vector>

#include "explorer/explorer_table.hpp"

namespace ornavel::explorer {

inline constexpr double kMaxCell = 48;        // pixels a cell at the closest zoom
inline constexpr double kNameFromCell = 24;   // a cell this big shows field 1
inline constexpr double kHalfLifeFromCell = 40;  // and this big also its half-life
inline constexpr double kFitMargin = 24;      // pixels kept free around the whole chart

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

class Camera {
 public:
  // The chart's cells from (min_column, min_row) to (max_column, max_row),
  // inclusive, in a window of width x height pixels (at least 1 x 1).
  Camera(int min_column, int min_row, int max_column, int max_row, int width, int height);
  explicit Camera(const Table& table, int width, int height);

  // Whole chart, centred, fitting the window less kFitMargin.
  void reset();
  // A new window size: a camera at the reset view stays at it; otherwise the
  // cell under the window's centre stays there and the cell size stays.
  void resize(int width, int height);
  // Cells `factor` times as big (clamped to the fit and kMaxCell), the chart
  // point under window pixel `at` staying under it.
  void zoom_at(double factor, Point at);
  // Sets the cell size (clamped) the same way.
  void zoom_to(double cell, Point at);
  // Moves the chart by (dx, dy) window pixels; at least part of it stays in view.
  void pan(double dx, double dy);

  double cell() const { return cell_; }
  double fit_cell() const;
  bool at_reset() const { return at_reset_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The window pixel of a chart point (column, row) in cells: the cell's
  // top-left corner is (column, row), its centre (column + 0.5, row + 0.5).
  Point to_window(double column, double row) const;
  // The chart point (column, row) under a window pixel.
  Point to_chart(Point window) const;
  // The cells at least partly in view: columns and rows, inclusive.
  struct CellRange {
    int min_column, min_row, max_column, max_row;
  };
  CellRange visible() const;

  bool shows_names() const { return cell_ >= kNameFromCell; }
  bool shows_half_lives() const { return cell_ >= kHalfLifeFromCell; }

 private:
  void clamp_centre();
  int min_column_, min_row_, max_column_, max_row_;
  int width_, height_;
  double cell_ = 1;
  Point centre_;  // the chart point at the window's centre
  bool at_reset_ = true;
};

// What the axes say: "Z" and "N" for a table of nuclides, else "row" and
// "column"; value_at turns a row or a column into the number its axis shows.
struct AxisLabels {
  std::string vertical, horizontal;
  bool nuclides = false;
  int row_of_z0 = 0, column_of_n0 = 0;
  int vertical_value(int row) const { return nuclides ? row_of_z0 - row : row; }
  int horizontal_value(int column) const { return nuclides ? column - column_of_n0 : column; }
};
AxisLabels axis_labels(const Axes& axes);

// A magic number's line pair: for protons the row of Z = number, for neutrons
// the column of N = number, across the cells the table's records span on it
// (from..to, inclusive, in the other direction). Only for a table of
// nuclides, and only for numbers some record has.
struct MagicLine {
  bool protons = true;  // true: a row (Z); false: a column (N)
  int number = 0;
  int at = 0;           // the row or the column
  int from = 0, to = 0; // columns (for a row) or rows (for a column)
};
std::vector<MagicLine> magic_lines(const Table& table);

// Tick values for an axis showing values from `low` to `high` with at least
// `min_gap` values between ticks: multiples of 1, 2, 5, 10, 20, 50 ...
std::vector<int> axis_ticks(int low, int high, double min_gap);

}  // namespace ornavel::explorer
