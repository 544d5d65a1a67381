#pragma once
// Where a figure's parts go on a surface of a given size.
#include <optional>

#include "figure/scene.hpp"

namespace ornavel::figure {

// The size of the axes', legend's and panel's text on a surface of that size.
double text_size(int width, int height);

// The places of a figure or a frame of `width` x `height`: the plot, with
// room for the axes on its left and below, and the legend's on the right.
struct Layout {
  Box plot;
  Box legend;
  std::optional<Box> panel;  // the window's detail panel; none in a figure
};
Layout figure_layout(int width, int height);

// The window's frame: the same, with the detail panel above the legend on the
// right, wider than a figure's legend so that a panel's lines fit.
Layout window_layout(int width, int height);

}  // namespace ornavel::figure
