#include "figure/layout.hpp"

#include <algorithm>
#include <cmath>

namespace ornavel::figure {

double text_size(int width, int height) { return std::clamp(std::min(width, height) / 60.0, 9.0, 16.0); }

namespace {

Layout layout_with(int width, int height, double side) {
  const double size = text_size(width, height);
  // Room for the row labels on the left, the column labels, the axis title
  // and the note below, the legend on the right.
  const double left = size * 4.5, bottom = size * 3.6, top = size * 1.6;
  const double legend = side;
  Layout layout;
  // Whole pixels, so that the camera's window is the plot exactly.
  layout.plot = {std::round(left), std::round(top), std::max(1.0, std::floor(width - left - legend - size)),
                 std::max(1.0, std::floor(height - top - bottom))};
  layout.legend = {width - legend, top, legend - size * 0.5, layout.plot.height};
  return layout;
}

}  // namespace

Layout figure_layout(int width, int height) {
  return layout_with(width, height, std::min(text_size(width, height) * 14, width * 0.3));
}

Layout window_layout(int width, int height) {
  const double size = text_size(width, height);
  Layout layout = layout_with(width, height, std::min(size * 26, width * 0.4));
  // The panel's lines in the upper part, the legend below them.
  const Box side = layout.legend;
  const double panel_height = std::floor(side.height * 0.55);
  layout.panel = Box{side.x, side.y, side.width, panel_height};
  layout.legend = Box{side.x, side.y + panel_height + size, side.width, std::max(0.0, side.height - panel_height - size)};
  return layout;
}

}  // namespace ornavel::figure
