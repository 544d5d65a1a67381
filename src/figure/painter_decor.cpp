// The parts of a frame around the cells: axes and magic numbers, the legend
// or colour bar, the detail panel and the note.
#include <algorithm>
#include <climits>
#include <cmath>

#include "figure/painter.hpp"

namespace ornavel::figure {

namespace {

void set_colour(cairo_t* cr, Colour c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

// The smallest of 1, 2, 5, 10, 20, 50 ... whose spacing is at least `room` pixels.
int tick_step(double cell, double room) {
  for (int step = 1;; step *= 10) {
    for (int k : {1, 2, 5}) {
      if (k * step * cell >= room || k * step >= 100000) return k * step;
    }
  }
}

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void Painter::draw_magic(cairo_t* cr, const Scene& scene) {
  if (!scene.axes.nuclide || scene.axes.magic.empty()) return;
  const Camera& cam = scene.camera;
  const std::size_t count = scene.axes.magic.size();
  // Per magic number the extent of the records in its row (Z) or column (N).
  std::vector<int> z_low(count, INT_MAX), z_high(count, INT_MIN), n_low(count, INT_MAX), n_high(count, INT_MIN);
  for (const Cell& c : scene.cells) {
    for (std::size_t i = 0; i < count; ++i) {
      if (c.row == scene.axes.z_row - scene.axes.magic[i]) {
        z_low[i] = std::min(z_low[i], c.column);
        z_high[i] = std::max(z_high[i], c.column);
      }
      if (c.column == scene.axes.n_column + scene.axes.magic[i]) {
        n_low[i] = std::min(n_low[i], c.row);
        n_high[i] = std::max(n_high[i], c.row);
      }
    }
  }
  const double size = ui_size(scene) * 0.85;
  cairo_set_line_width(cr, std::max(1.0, cam.cell * 0.07));
  set_colour(cr, scene.ink, 0.8);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string label = std::to_string(scene.axes.magic[i]);
    if (z_low[i] <= z_high[i]) {
      const int row = scene.axes.z_row - scene.axes.magic[i];
      const double left = cam.x0 + (z_low[i] - 1) * cam.cell, right = cam.x0 + (z_high[i] + 2) * cam.cell;
      for (int edge : {row, row + 1}) {
        cairo_move_to(cr, left, cam.y0 + edge * cam.cell);
        cairo_line_to(cr, right, cam.y0 + edge * cam.cell);
      }
      queue(label, right + size * 0.3, cam.y0 + (row + 0.5) * cam.cell + size * 0.36, size, scene.ink);
    }
    if (n_low[i] <= n_high[i]) {
      const int column = scene.axes.n_column + scene.axes.magic[i];
      const double top = cam.y0 + (n_low[i] - 1) * cam.cell, bottom = cam.y0 + (n_high[i] + 2) * cam.cell;
      for (int edge : {column, column + 1}) {
        cairo_move_to(cr, cam.x0 + edge * cam.cell, top);
        cairo_line_to(cr, cam.x0 + edge * cam.cell, bottom);
      }
      const double width = shaped(label).width * size;
      queue(label, cam.x0 + (column + 0.5) * cam.cell - width / 2, bottom + size * 1.1, size, scene.ink);
    }
  }
  cairo_stroke(cr);
  flush(cr);
}

void Painter::draw_axes(cairo_t* cr, const Scene& scene) {
  const Camera& cam = scene.camera;
  const Box& plot = scene.plot;
  const double size = ui_size(scene);
  const bool nuclide = scene.axes.nuclide;
  set_colour(cr, scene.ink, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, plot.x - 0.5, plot.y - 0.5, plot.width + 1, plot.height + 1);
  cairo_stroke(cr);

  // Rows down the left edge: Z = z_row − row, or the row itself.
  const int first_row = static_cast<int>(std::floor((plot.y - cam.y0) / cam.cell));
  const int last_row = static_cast<int>(std::ceil((plot.y + plot.height - cam.y0) / cam.cell)) - 1;
  const int row_step = tick_step(cam.cell, size * 1.8);
  const int low_row_value = nuclide ? scene.axes.z_row - last_row : first_row;
  const int high_row_value = nuclide ? scene.axes.z_row - first_row : last_row;
  for (int v = floor_div(low_row_value, row_step) * row_step; v <= high_row_value; v += row_step) {
    if (v < low_row_value) continue;
    const int row = nuclide ? scene.axes.z_row - v : v;
    const double y = cam.y0 + (row + 0.5) * cam.cell;
    if (y < plot.y || y > plot.y + plot.height) continue;
    const std::string label = std::to_string(v);
    const double width = shaped(label).width * size;
    queue(label, plot.x - size * 0.5 - width, y + size * 0.36, size, scene.ink);
  }
  // Columns along the bottom edge: N = column − n_column, or the column itself.
  const int first_column = static_cast<int>(std::floor((plot.x - cam.x0) / cam.cell));
  const int last_column = static_cast<int>(std::ceil((plot.x + plot.width - cam.x0) / cam.cell)) - 1;
  const int column_step = tick_step(cam.cell, size * 3.2);
  const int shift = nuclide ? scene.axes.n_column : 0;
  for (int v = floor_div(first_column - shift, column_step) * column_step; v <= last_column - shift;
       v += column_step) {
    if (v < first_column - shift) continue;
    const double x = cam.x0 + (v + shift + 0.5) * cam.cell;
    if (x < plot.x || x > plot.x + plot.width) continue;
    const std::string label = std::to_string(v);
    const double width = shaped(label).width * size;
    queue(label, x - width / 2, plot.y + plot.height + size * 1.3, size, scene.ink);
  }
  const std::string row_title = nuclide ? "Z" : "row";
  const std::string column_title = nuclide ? "N" : "column";
  queue(row_title, std::max(size * 0.3, plot.x - size * 0.5 - shaped(row_title).width * size), plot.y - size * 0.5,
        size, scene.ink);
  queue(column_title, plot.x + plot.width - shaped(column_title).width * size, plot.y + plot.height + size * 2.6,
        size, scene.ink);
  if (!scene.note.empty()) queue(scene.note, plot.x, plot.y + plot.height + size * 2.6, size, scene.ink);
  flush(cr);
}

void Painter::draw_legend(cairo_t* cr, const Scene& scene) {
  if (!scene.legend_box) return;
  const Box& box = *scene.legend_box;
  const Legend& legend = scene.legend;
  const double size = ui_size(scene);
  double y = box.y + size;
  if (!legend.title.empty()) {
    queue(legend.title, box.x, y, size, scene.ink);
    y += size * 0.8;
  }
  if (!legend.bar.empty()) {
    // Low values at the bottom, as on an axis.
    const double bar_width = size * 1.2;
    const double top = y, bottom = std::max(y + size * 4, std::min(box.y + box.height, y + size * 16));
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, bottom, 0, top);
    const std::size_t n = legend.bar.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Colour c = legend.bar[i];
      cairo_pattern_add_color_stop_rgb(ramp, n == 1 ? 0 : double(i) / double(n - 1), c.r / 255.0, c.g / 255.0,
                                       c.b / 255.0);
    }
    cairo_rectangle(cr, box.x, top, bar_width, bottom - top);
    cairo_set_source(cr, ramp);
    cairo_fill(cr);
    cairo_pattern_destroy(ramp);
    const double span = legend.high - legend.low;
    set_colour(cr, scene.ink);
    cairo_set_line_width(cr, 1);
    for (const Legend::Tick& tick : legend.ticks) {
      if (span == 0) break;
      const double t = (tick.value - legend.low) / span;
      if (t < 0 || t > 1) continue;
      const double ty = bottom - t * (bottom - top);
      cairo_move_to(cr, box.x + bar_width, ty);
      cairo_line_to(cr, box.x + bar_width + size * 0.3, ty);
      queue(tick.label, box.x + bar_width + size * 0.5, ty + size * 0.36, size, scene.ink);
    }
    cairo_stroke(cr);
    y = bottom + size * 0.5;
  }
  for (const Legend::Entry& entry : legend.entries) {
    if (y + size * 1.4 > box.y + box.height) break;
    y += size * 0.5;
    cairo_rectangle(cr, box.x, y, size, size);
    set_colour(cr, entry.colour);
    cairo_fill(cr);
    queue(entry.label, box.x + size * 1.5, y + size * 0.86, size, scene.ink);
    y += size;
  }
  flush(cr);
}

void Painter::draw_panel(cairo_t* cr, const Scene& scene) {
  if (!scene.panel_box) return;
  const Box& box = *scene.panel_box;
  const Colour shade{static_cast<std::uint8_t>((scene.background.r + scene.ink.r) / 8),
                     static_cast<std::uint8_t>((scene.background.g + scene.ink.g) / 8),
                     static_cast<std::uint8_t>((scene.background.b + scene.ink.b) / 8)};
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  set_colour(cr, shade);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  const double size = ui_size(scene);
  double y = box.y + size * 1.5;
  for (const std::string& line : scene.panel) {
    if (y > box.y + box.height) break;
    queue(line, box.x + size * 0.75, y, size, scene.ink, true);
    y += size * 1.35;
  }
  flush(cr);
  cairo_restore(cr);
}

}  // namespace ornavel::figure
