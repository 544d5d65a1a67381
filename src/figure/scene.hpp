#pragma once
// What one frame of the explorer shows, in the terms the drawing needs: cells
// at grid places in their colours, the camera that puts the grid on the
// surface, the axes, the legend, the selection, the chain and the panel. The
// same scene draws the window's frame and every figure file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ornavel::figure {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// Column c, row r of the grid covers [x0 + c·cell, x0 + (c+1)·cell) ×
// [y0 + r·cell, y0 + (r+1)·cell) on the surface, in pixels (points for PDF).
struct Camera {
  double cell = 1;
  double x0 = 0, y0 = 0;
};

struct Cell {
  int column = 0, row = 0;
  Colour fill;
  std::string name;       // shown once cells are kNameCell wide
  std::string half_life;  // shown once cells are kHalfLifeCell wide
  bool highlighted = false;  // a search match
};

inline constexpr double kNameCell = 24;
inline constexpr double kHalfLifeCell = 40;

// The axes along the plot's left and bottom edges. With `nuclide` the rows
// are Z and the columns N (row = z_row − Z, column = n_column + N) and the
// magic numbers are drawn as lines around their rows and columns; otherwise
// they are labelled as rows and columns.
struct Axes {
  bool nuclide = false;
  int z_row = 0, n_column = 0;
  std::vector<int> magic;
};

// A legend of named colours, or a colour bar from `low` to `high` when `bar`
// holds its colours (evenly spaced) and `ticks` its labelled values.
struct Legend {
  struct Entry {
    Colour colour;
    std::string label;
  };
  struct Tick {
    double value = 0;
    std::string label;
  };
  std::string title;
  std::vector<Entry> entries;
  std::vector<Colour> bar;
  double low = 0, high = 1;
  std::vector<Tick> ticks;
};

// A place on the surface, in pixels.
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Scene {
  int width = 0, height = 0;  // the surface
  Colour background{16, 16, 20};
  Colour ink{230, 230, 230};  // axes, legend and panel text
  Camera camera;
  Box plot;                   // where cells are drawn; the axes sit outside it
  std::vector<Cell> cells;
  Axes axes;
  Legend legend;
  std::optional<Box> legend_box;       // none: no legend
  std::optional<std::size_t> selected;  // index into cells
  std::vector<std::size_t> chain;       // cells of a decay chain, parent first
  std::optional<Box> panel_box;         // the window's detail panel
  std::vector<std::string> panel;       // its lines
  std::string note;                     // one line under the plot, e.g. why records are missing
};

}  // namespace ornavel::figure
