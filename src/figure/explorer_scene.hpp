#pragma once
// The explorer's table, colours and camera as a scene for the painter: one
// cell a grid place (the record the old picture shows there: the last one),
// the axes and magic lines of the table, the colouring's legend.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "explorer/camera.hpp"
#include "explorer/colour_views.hpp"
#include "explorer/explorer_table.hpp"
#include "figure/layout.hpp"
#include "figure/scene.hpp"

namespace ornavel::figure {

// What the window adds to the chart; record ids of the table.
struct Marks {
  std::optional<std::size_t> selected;
  std::vector<std::size_t> chain;        // parent first
  std::vector<std::size_t> highlighted;  // search matches
  std::string panel;                     // the detail panel's text, lines ending in '\n'; with a layout's panel
};

// The scene of `table` coloured by `colouring` and seen through `camera`,
// whose window is the layout's plot; cells, axes, magic lines, legend, marks,
// and the panel's lines when the layout has a panel.
// The note says why records are missing when the reading stopped.
Scene explorer_scene(const explorer::Table& table, const explorer::Colouring& colouring,
                     const explorer::Camera& camera, const Layout& layout, int width, int height,
                     const Marks& marks = {});

}  // namespace ornavel::figure
