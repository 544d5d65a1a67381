#pragma once
// What one frame of the explorer shows, in the terms the drawing needs: cells
// at grid places in their colours, the camera that puts the grid on the
// surface, the axes, the legend, the selection, the chain and the panel. The
// same scene draws the window's frame and every figure file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "explorer/camera.hpp"
#include "explorer/colour_views.hpp"

namespace ornavel::figure {

using explorer::Rgb;

// Column c, row r of the grid covers [x0 + c·cell, x0 + (c+1)·cell) ×
// [y0 + r·cell, y0 + (r+1)·cell) on the surface, in pixels (points for PDF).
struct Grid {
  double cell = 1;
  double x0 = 0, y0 = 0;
};

struct Cell {
  int column = 0, row = 0;
  Rgb fill;
  std::string name;          // shown once cells are explorer::kNameFromCell wide
  std::string half_life;     // shown once cells are explorer::kHalfLifeFromCell wide
  bool highlighted = false;  // a search match
};

// A place on the surface, in pixels.
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Scene {
  int width = 0, height = 0;  // the surface
  // A blue slate: neither black nor white nor grey, the colours cells take.
  Rgb background{40, 46, 62};
  Rgb ink{235, 235, 240};  // axes, legend and panel text
  Grid grid;
  Box plot;  // where cells are drawn; the axes sit outside it
  std::vector<Cell> cells;
  // The axes along the plot's left and bottom edges, and for a table of
  // nuclides the magic numbers' lines around their rows and columns.
  explorer::AxisLabels axes{"row", "column"};
  std::vector<explorer::MagicLine> magic;
  explorer::Legend legend;
  std::optional<Box> legend_box;        // none: no legend
  std::optional<std::size_t> selected;  // index into cells
  std::vector<std::size_t> chain;       // cells of a decay chain, parent first
  std::optional<Box> panel_box;         // the window's detail panel
  std::vector<std::string> panel;       // its lines
  std::string note;                     // one line under the plot, e.g. why records are missing
};

}  // namespace ornavel::figure
