/*
 * Flattens a table, its colouring and the camera into a scene of cells. Records that share a row
 * and column are merged first, which also yields a map from record id to cell index. The marks
 * arrive as record ids and are turned into cell indices through that map, so they can only be
 * resolved once the cell loop is done.
 */
#include "figure/explorer_scene.hpp"

#include <unordered_map>

#include "explorer/panel.hpp"

namespace ornavel::figure {

Scene explorer_scene(const explorer::Table& table, const explorer::Colouring& colouring,
                     const explorer::Camera& camera, const Layout& layout, int width, int height,
                     const Marks& marks) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  scene.plot = layout.plot;
  scene.legend_box = layout.legend;
  const explorer::Point origin = camera.to_window(0, 0);
  // The camera counts from the plot's corner, the grid from the surface's: an origin of (12, 5) in
  // a plot at (40, 14) gives (52, 19).
  scene.grid = {camera.cell(), layout.plot.x + origin.x, layout.plot.y + origin.y};
  scene.axes = explorer::axis_labels(table.axes());
  scene.magic = explorer::magic_lines(table);
  scene.legend = colouring.legend;
  scene.note = table.missing_text();

  // One cell a place: later records take the place over, as in the old picture.
  std::unordered_map<std::int64_t, std::size_t> place_of;
  std::vector<std::size_t> cell_of(table.size());
  for (std::size_t id = 0; id < table.size(); ++id) {
    const explorer::Record& record = table[id];
    // Row in the upper half, column in the lower. The unsigned cast stops a negative column from
    // sign-extending over the row's bits.
    const std::int64_t key = (std::int64_t{record.row} << 32) ^ static_cast<std::uint32_t>(record.column);
    auto [place, fresh] = place_of.try_emplace(key, scene.cells.size());
    if (fresh) scene.cells.emplace_back();
    Cell& cell = scene.cells[place->second];
    cell.row = record.row;
    cell.column = record.column;
    cell.fill = id < colouring.colours.size() ? colouring.colours[id] : Rgb{};
    cell.name = record.name;
    cell.half_life = explorer::shown_half_life(record);
    cell_of[id] = place->second;
  }
  // An id outside the table gives no cell, so its mark is dropped.
  auto cell_index = [&](std::size_t id) -> std::optional<std::size_t> {
    if (id >= cell_of.size()) return std::nullopt;
    return cell_of[id];
  };
  for (std::size_t id : marks.highlighted) {
    if (auto c = cell_index(id)) scene.cells[*c].highlighted = true;
  }
  if (marks.selected) scene.selected = cell_index(*marks.selected);
  for (std::size_t id : marks.chain) {
    if (auto c = cell_index(id)) scene.chain.push_back(*c);
  }
  if (layout.panel) {
    scene.panel_box = layout.panel;
    // "a\nb\n" gives "a" and "b": the last newline adds no empty line, and text without one ends
    // at the string's size.
    for (std::size_t start = 0; start < marks.panel.size();) {
      const std::size_t end = std::min(marks.panel.find('\n', start), marks.panel.size());
      scene.panel.push_back(marks.panel.substr(start, end - start));
      start = end + 1;
    }
  }
  return scene;
}

}  // namespace ornavel::figure
