/*
 * Keeps the chart's place in a window as a cell size in pixels and the chart point at the window's
 * centre; both conversions between cells and pixels come from those two values and the window
 * size. Zooming, panning and resizing change them and then clamp the centre, while a flag
 * remembers whether the view is still the untouched whole-chart fit. The free functions derive
 * axis labels and magic-number lines from a table, and round tick values for a range.
 */
#include "explorer/camera.hpp"

#include <algorithm>
#include <cmath>

namespace ornavel::explorer {

// A maximum below its minimum is raised to it, so the chart has at least one cell each way and
// fit_cell() never divides by zero.
Camera::Camera(int min_column, int min_row, int max_column, int max_row, int width, int height)
    : min_column_(min_column), min_row_(min_row), max_column_(std::max(max_column, min_column)),
      max_row_(std::max(max_row, min_row)), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  reset();
}

Camera::Camera(const Table& table, int width, int height)
    : Camera(table.min_column(), table.min_row(), table.max_column(), table.max_row(), width, height) {}

double Camera::fit_cell() const {
  const double columns = max_column_ - min_column_ + 1, rows = max_row_ - min_row_ + 1;
  // A window smaller than its margins still shows the whole chart.
  const double w = width_ > 4 * kFitMargin ? width_ - 2 * kFitMargin : width_;
  const double h = height_ > 4 * kFitMargin ? height_ - 2 * kFitMargin : height_;
  // The tighter direction decides: 100 x 50 cells in 800 x 600 pixels give min(752 / 100, 552 /
  // 50) = 7.52.
  return std::min(w / columns, h / rows);
}

void Camera::reset() {
  cell_ = fit_cell();
  centre_ = {(min_column_ + max_column_ + 1) / 2.0, (min_row_ + max_row_ + 1) / 2.0};
  at_reset_ = true;
}

void Camera::resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (at_reset_) {
    reset();
    return;
  }
  // A larger window raises the fit, so a cell size that was allowed before may now be too small.
  // The upper bound is the larger of the two limits because a small chart can fit at more than
  // kMaxCell, and std::clamp needs low <= high.
  cell_ = std::clamp(cell_, fit_cell(), std::max(fit_cell(), kMaxCell));
  clamp_centre();
}

void Camera::zoom_at(double factor, Point at) { zoom_to(cell_ * factor, at); }

void Camera::zoom_to(double cell, Point at) {
  if (!std::isfinite(cell)) return;
  // Must be taken before cell_ changes. With the centre at 50, cells of 10 and a pointer 200
  // pixels right of the middle, the point is 70; at cells of 20 the centre becomes 70 - 200 / 20 =
  // 60.
  const Point under = to_chart(at);
  cell_ = std::clamp(cell, fit_cell(), std::max(fit_cell(), kMaxCell));
  centre_ = {under.x - (at.x - width_ / 2.0) / cell_, under.y - (at.y - height_ / 2.0) / cell_};
  at_reset_ = false;
  clamp_centre();
}

void Camera::pan(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  centre_.x -= dx / cell_;
  centre_.y -= dy / cell_;
  at_reset_ = false;
  clamp_centre();
}

// The window's centre stays over the chart, so some of it is always in view.
void Camera::clamp_centre() {
  centre_.x = std::clamp(centre_.x, static_cast<double>(min_column_), max_column_ + 1.0);
  centre_.y = std::clamp(centre_.y, static_cast<double>(min_row_), max_row_ + 1.0);
}

Point Camera::to_window(double column, double row) const {
  return {width_ / 2.0 + (column - centre_.x) * cell_, height_ / 2.0 + (row - centre_.y) * cell_};
}

Point Camera::to_chart(Point window) const {
  return {centre_.x + (window.x - width_ / 2.0) / cell_, centre_.y + (window.y - height_ / 2.0) / cell_};
}

Camera::CellRange Camera::visible() const {
  const Point top_left = to_chart({0, 0}), bottom_right = to_chart({static_cast<double>(width_), static_cast<double>(height_)});
  auto cell_of = [](double v) { return static_cast<int>(std::floor(v)); };
  // Stepping just below the far edge leaves out a cell that only begins there: an edge at 10.0
  // gives cell 9, not 10.
  return {std::max(min_column_, cell_of(top_left.x)), std::max(min_row_, cell_of(top_left.y)),
          std::min(max_column_, cell_of(std::nextafter(bottom_right.x, -1e300))),
          std::min(max_row_, cell_of(std::nextafter(bottom_right.y, -1e300)))};
}

AxisLabels axis_labels(const Axes& axes) {
  if (axes.nuclides) return {"Z", "N", true, axes.row_of_z0, axes.column_of_n0};
  return {"row", "column", false, 0, 0};
}

std::vector<MagicLine> magic_lines(const Table& table) {
  std::vector<MagicLine> lines;
  const Axes& axes = table.axes();
  if (!axes.nuclides) return lines;
  for (bool protons : {true, false}) {
    for (int m : kMagicNumbers) {
      std::optional<MagicLine> line;
      for (const Record& r : table.records()) {
        // Reading both numbers unchecked relies on axes.nuclides meaning that every record has
        // them.
        if ((protons ? *r.z : *r.n) != m) continue;
        const int across = protons ? r.column : r.row;
        if (!line) {
          // Z grows upwards, against the row numbers, so it is subtracted; N grows with the
          // columns.
          line = MagicLine{protons, m, protons ? axes.row_of_z0 - m : axes.column_of_n0 + m, across, across};
        }
        line->from = std::min(line->from, across);
        line->to = std::max(line->to, across);
      }
      if (line) lines.push_back(*line);
    }
  }
  return lines;
}

std::vector<int> axis_ticks(int low, int high, double min_gap) {
  std::vector<int> ticks;
  if (high < low) return ticks;
  // The step climbs 1, 2, 5, 10 ... until it reaches min_gap: a gap of 7 gives 10, and low = 13
  // then starts at 20. A range holding no multiple yields no ticks.
  long step = 1;
  for (long scale = 1; step < min_gap && scale < 1000000000L; scale *= 10) {
    for (long m : {1L, 2L, 5L}) {
      step = m * scale;
      if (step >= min_gap) break;
    }
  }
  const long first = static_cast<long>(std::ceil(static_cast<double>(low) / static_cast<double>(step))) * step;
  for (long v = first; v <= high; v += step) ticks.push_back(static_cast<int>(v));
  return ticks;
}

}  // namespace ornavel::explorer
