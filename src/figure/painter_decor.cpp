// The parts of a frame around the cells: axes and magic numbers, the legend
// or colour bar, the detail panel and the note.
#include <algorithm>
#include <cmath>

#include "figure/painter.hpp"

namespace ornavel::figure {

namespace {

// Cairo takes channels from 0 to 1, so the 8-bit values are divided by 255: 51 becomes 0.2. The
// colour stays the context's source until the next call sets another.
void set_colour(cairo_t* cr, Rgb c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

}  // namespace

// The shaped width is for size 1 and scales with the size. A text too wide is shrunk in
// proportion, then rounded down to a quarter so that it still fits: size 12, width 100 and room 80
// give 9.6, then 9.5. A room of zero or less leaves the size as it is.
double Painter::fitted(const std::string& text, double size, double room) {
  const double width = shaped(text).width * size;
  return width > room && room > 0 ? std::floor(size * room / width * 4) / 4 : size;
}

// The labels are built in the shared runs_ and then moved to magic_numbers_, so that
// draw_plot_marks, which is const, can show them without queueing text again.
void Painter::queue_magic_numbers(const Scene& scene) {
  drop_runs();
  const Grid& cam = scene.grid;
  const double size = ui_size(scene) * 0.85;
  // Each line's number at its far end: right of a row, above a column.
  for (const explorer::MagicLine& line : scene.magic) {
    const std::string label = std::to_string(line.number);
    // Cells from to to end at the edge to + 1, so these edges lie one cell further out on each
    // side: from 3, to 5 gives 2 and 7. stroke_magic uses the same ends, which keeps each number
    // at the end of its lines.
    const double start = line.from - 1, end = line.to + 2;
    if (line.protons) {
      queue(label, cam.x0 + end * cam.cell + size * 0.3, cam.y0 + (line.at + 0.5) * cam.cell + size * 0.36, size,
            scene.ink);
    } else {
      // A column's number is centred on the column and needs its width for that; a row's number
      // simply starts after the line.
      const double width = shaped(label).width * size;
      queue(label, cam.x0 + (line.at + 0.5) * cam.cell - width / 2, cam.y0 + start * cam.cell - size * 0.3, size,
            scene.ink);
    }
  }
  // After the swap runs_ holds the previous magic numbers, which must go before other text is
  // queued there.
  magic_numbers_.swap(runs_);
  drop_runs();
}

void Painter::stroke_magic(cairo_t* cr, const Scene& scene) const {
  if (scene.magic.empty()) return;
  const Grid& cam = scene.grid;
  // The width follows the zoom within limits: a cell of 10 gives 0.7, raised to 1, and a cell of
  // 50 gives 3.5, cut to 3.
  cairo_set_line_width(cr, std::clamp(cam.cell * 0.07, 1.0, 3.0));
  set_colour(cr, scene.ink, 0.8);
  // Two lines along the row or column, a cell beyond the records on it.
  for (const explorer::MagicLine& line : scene.magic) {
    const double start = line.from - 1, end = line.to + 2;
    // The two edges bound the row or column itself, so at = 8 draws along the edges 8 and 9.
    for (int edge : {line.at, line.at + 1}) {
      if (line.protons) {
        cairo_move_to(cr, cam.x0 + start * cam.cell, cam.y0 + edge * cam.cell);
        cairo_line_to(cr, cam.x0 + end * cam.cell, cam.y0 + edge * cam.cell);
      } else {
        cairo_move_to(cr, cam.x0 + edge * cam.cell, cam.y0 + start * cam.cell);
        cairo_line_to(cr, cam.x0 + edge * cam.cell, cam.y0 + end * cam.cell);
      }
    }
  }
  // One stroke for all lines: where they cross, the translucent ink is laid down once. A stroke
  // for each line would darken the crossings.
  cairo_stroke(cr);
}

// Later calls paint over earlier ones, so the marks end up on top. The numbers hold positions
// worked out from a grid, so queue_magic_numbers must have run for this same scene.
void Painter::draw_plot_marks(cairo_t* cr, const Scene& scene) const {
  stroke_magic(cr, scene);
  show_runs(cr, magic_numbers_);
  draw_marks(cr, scene);
}

void Painter::draw_axes(cairo_t* cr, const Scene& scene) {
  const Grid& cam = scene.grid;
  const Box& plot = scene.plot;
  const explorer::AxisLabels& axes = scene.axes;
  const double size = ui_size(scene);
  set_colour(cr, scene.ink, 0.6);
  cairo_set_line_width(cr, 1);
  // A line one pixel wide spreads half a pixel to each side of its path. With plot.x at 40 the
  // path at 39.5 covers 39 to 40, just outside the plot.
  cairo_rectangle(cr, plot.x - 0.5, plot.y - 0.5, plot.width + 1, plot.height + 1);
  cairo_stroke(cr);

  // Rows down the left edge, columns along the bottom, at the cells' centres.
  const int first_row = static_cast<int>(std::floor((plot.y - cam.y0) / cam.cell));
  // The last row with some part inside the plot. A row that merely begins at the bottom edge is
  // left out: 100 pixels of 10-pixel cells from the top edge give 10 - 1 = 9.
  const int last_row = static_cast<int>(std::ceil((plot.y + plot.height - cam.y0) / cam.cell)) - 1;
  const int row_a = axes.vertical_value(first_row), row_b = axes.vertical_value(last_row);
  // On nuclide axes the row is row_of_z0 - v, so values fall from top to bottom and the two ends
  // are put in order first. The last argument is a label's room counted in cells: size 12 on cells
  // of 6 gives 3.6.
  for (int v : explorer::axis_ticks(std::min(row_a, row_b), std::max(row_a, row_b), size * 1.8 / cam.cell)) {
    if (axes.nuclides && v < 0) continue;  // no Z below 0
    const int row = axes.nuclides ? axes.row_of_z0 - v : v;
    const double y = cam.y0 + (row + 0.5) * cam.cell;
    // A row cut by the plot's edge can have its centre outside, and its label would then stand
    // beyond the frame.
    if (y < plot.y || y > plot.y + plot.height) continue;
    const std::string label = std::to_string(v);
    queue(label, plot.x - size * 0.5 - shaped(label).width * size, y + size * 0.36, size, scene.ink);
  }
  const int first_column = static_cast<int>(std::floor((plot.x - cam.x0) / cam.cell));
  const int last_column = static_cast<int>(std::ceil((plot.x + plot.width - cam.x0) / cam.cell)) - 1;
  // Columns rise with their values, so the ends need no ordering here. Labels stand side by side
  // and take more room than stacked ones, hence 3.2 sizes instead of 1.8.
  for (int v : explorer::axis_ticks(axes.horizontal_value(first_column), axes.horizontal_value(last_column),
                                    size * 3.2 / cam.cell)) {
    if (axes.nuclides && v < 0) continue;
    const int column = axes.nuclides ? v + axes.column_of_n0 : v;
    const double x = cam.x0 + (column + 0.5) * cam.cell;
    if (x < plot.x || x > plot.x + plot.width) continue;
    const std::string label = std::to_string(v);
    queue(label, x - shaped(label).width * size / 2, plot.y + plot.height + size * 1.3, size, scene.ink);
  }
  // Right-aligned like the numbers below it, but a long title is held 0.3 of a size from the left
  // edge and runs on over the plot's width instead.
  queue(axes.vertical, std::max(size * 0.3, plot.x - size * 0.5 - shaped(axes.vertical).width * size),
        plot.y - size * 0.5, size, scene.ink);
  queue(axes.horizontal, plot.x + plot.width - shaped(axes.horizontal).width * size,
        plot.y + plot.height + size * 2.6, size, scene.ink);
  if (!scene.note.empty()) {
    // The note shares its line with the horizontal title, so it gets the plot's width less that
    // title and a gap of one size.
    const double room = plot.width - shaped(axes.horizontal).width * size - size;
    queue(scene.note, plot.x, plot.y + plot.height + size * 2.6, fitted(scene.note, size, room), scene.ink);
  }
  flush(cr);
}

// Works downwards with y, which is the title's baseline at first and from then on the top of the
// space still free. A legend may have a bar, entries or both.
void Painter::draw_legend(cairo_t* cr, const Scene& scene) {
  if (!scene.legend_box) return;
  const Box& box = *scene.legend_box;
  const explorer::Legend& legend = scene.legend;
  const double size = ui_size(scene);
  double y = box.y + size;
  if (!legend.title.empty()) {
    queue(legend.title, box.x, y, fitted(legend.title, size, box.width), scene.ink);
    y += size * 0.8;
  }
  if (legend.bar && !legend.bar->stops.empty()) {
    // The bar's start at the bottom, as on an axis.
    const explorer::ColourBar& bar = *legend.bar;
    const double bar_width = size * 1.2;
    // The bar is up to 16 sizes tall and stops at the box's end, but keeps at least 4 sizes even
    // if that passes the end. With size 10 and y 30, a box ending at 100 gives 100, and one ending
    // at 50 gives 70.
    const double top = y, bottom = std::max(y + size * 4, std::min(box.y + box.height, y + size * 16));
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, bottom, 0, top);
    const std::size_t n = bar.stops.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Rgb c = bar.stops[i];
      // Stops are spread evenly, five of them at 0, 0.25, 0.5, 0.75 and 1. A single stop would
      // divide by zero, so it is put at 0 and colours the whole bar.
      cairo_pattern_add_color_stop_rgb(ramp, n == 1 ? 0 : double(i) / double(n - 1), c.r / 255.0, c.g / 255.0,
                                       c.b / 255.0);
    }
    cairo_rectangle(cr, box.x, top, bar_width, bottom - top);
    cairo_set_source(cr, ramp);
    cairo_fill(cr);
    // The context holds its own reference to the pattern as its source, so this one can be given
    // up.
    cairo_pattern_destroy(ramp);
    set_colour(cr, scene.ink);
    cairo_set_line_width(cr, 1);
    for (const explorer::Tick& tick : bar.ticks) {
      if (tick.at < 0 || tick.at > 1) continue;
      // Measured up from the bottom, as the ramp is: with bottom 200 and top 40, a tick at 0.25
      // lies at 160.
      const double ty = bottom - tick.at * (bottom - top);
      cairo_move_to(cr, box.x + bar_width, ty);
      cairo_line_to(cr, box.x + bar_width + size * 0.3, ty);
      queue(tick.label, box.x + bar_width + size * 0.5, ty + size * 0.36, size, scene.ink);
    }
    cairo_stroke(cr);
    y = bottom + size * 0.5;
  }
  for (const explorer::LegendEntry& entry : legend.entries) {
    // The list ends at the first entry that would not fit, and the rest are left out.
    if (y + size * 1.4 > box.y + box.height) break;
    y += size * 0.5;
    cairo_rectangle(cr, box.x, y, size, size);
    set_colour(cr, entry.colour);
    cairo_fill(cr);
    queue(entry.label, box.x + size * 1.5, y + size * 0.86, fitted(entry.label, size, box.width - size * 1.5),
          scene.ink);
    y += size;
  }
  flush(cr);
}

void Painter::draw_panel(cairo_t* cr, const Scene& scene) {
  if (!scene.panel_box) return;
  const Box& box = *scene.panel_box;
  // A quarter of the mean of background and ink: 16 and 240 give 32. The sums are made in int, and
  // even 510 / 8 = 63 fits a byte.
  const Rgb shade{static_cast<std::uint8_t>((scene.background.r + scene.ink.r) / 8),
                     static_cast<std::uint8_t>((scene.background.g + scene.ink.g) / 8),
                     static_cast<std::uint8_t>((scene.background.b + scene.ink.b) / 8)};
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  set_colour(cr, shade);
  // The path has to survive the fill, because the clip below is made from it; an empty path would
  // clip everything away.
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  const double size = ui_size(scene);
  double y = box.y + size * 1.5;
  for (const std::string& line : scene.panel) {
    if (y > box.y + box.height) break;
    queue(line, box.x + size * 0.75, y, size, scene.ink, true);
    y += size * 1.35;
  }
  // The text must be flushed before the restore, while the clip still cuts long lines at the
  // panel's edge.
  flush(cr);
  cairo_restore(cr);
}

// Painted in rising order of importance: search rings, then the chain, then the selection over
// both. The line width grows with the cell but stays at 1.5 or more.
void Painter::draw_marks(cairo_t* cr, const Scene& scene) const {
  const Grid& cam = scene.grid;
  const double line = std::max(1.5, cam.cell * 0.08);
  // Adds a square to the path without stroking it. A positive inset lies inside the cell, a
  // negative one outside: for a cell of 20, inset -2 gives a square of 24.
  auto ring = [&](const Cell& c, double inset) {
    cairo_rectangle(cr, cam.x0 + c.column * cam.cell + inset, cam.y0 + c.row * cam.cell + inset,
                    cam.cell - 2 * inset, cam.cell - 2 * inset);
  };
  // Search matches: a yellow ring just inside the cell.
  bool any = false;
  for (const Cell& c : scene.cells) {
    if (!c.highlighted) continue;
    // Half the line width inwards puts the stroke's outer side exactly on the cell's edge.
    ring(c, line / 2);
    any = true;
  }
  if (any) {
    cairo_set_line_width(cr, line);
    set_colour(cr, Rgb{255, 214, 10});
    cairo_stroke(cr);
  }
  // The chain: arrows from each record to its daughter, centre to centre.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Written as i + 1 < size because size - 1 would wrap round for an empty chain.
  for (std::size_t i = 0; i + 1 < scene.chain.size(); ++i) {
    if (scene.chain[i] >= scene.cells.size() || scene.chain[i + 1] >= scene.cells.size()) continue;
    const Cell& from = scene.cells[scene.chain[i]];
    const Cell& to = scene.cells[scene.chain[i + 1]];
    const double x1 = cam.x0 + (from.column + 0.5) * cam.cell, y1 = cam.y0 + (from.row + 0.5) * cam.cell;
    const double x2 = cam.x0 + (to.column + 0.5) * cam.cell, y2 = cam.y0 + (to.row + 0.5) * cam.cell;
    const double length = std::hypot(x2 - x1, y2 - y1);
    // Two records in one cell have no direction, and the division below would be by zero.
    if (length <= 0) continue;
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    const double head = std::max(5.0, cam.cell * 0.3);
    // The tip stops a fifth of a cell before the daughter's centre. For a cell of 20 that is 4
    // pixels, with a head 6 long.
    const double tip_x = x2 - ux * cam.cell * 0.2, tip_y = y2 - uy * cam.cell * 0.2;
    for (int pass = 0; pass < 2; ++pass) {  // a dark edge under the red, to show on any colour
      cairo_set_line_width(cr, pass == 0 ? line * 2.2 : line);
      set_colour(cr, pass == 0 ? Rgb{0, 0, 0} : Rgb{255, 59, 48});
      cairo_move_to(cr, x1, y1);
      // The shaft ends inside the head, 0.6 of its length behind the tip, so its round cap does
      // not stick out at the point.
      cairo_line_to(cr, tip_x - ux * head * 0.6, tip_y - uy * head * 0.6);
      cairo_stroke(cr);
      cairo_move_to(cr, tip_x, tip_y);
      // (-uy, ux) is the direction turned by a right angle; half a head to each side makes the
      // base as wide as the head is long.
      cairo_line_to(cr, tip_x - ux * head - uy * head * 0.5, tip_y - uy * head + ux * head * 0.5);
      cairo_line_to(cr, tip_x - ux * head + uy * head * 0.5, tip_y - uy * head - ux * head * 0.5);
      cairo_close_path(cr);
      if (pass == 0) {
        // The dark pass also strokes the head's outline, which makes it larger than the red head
        // laid over it. The path is kept for the fill.
        cairo_stroke_preserve(cr);
      }
      cairo_fill(cr);
    }
  }
  // The selection: a white ring in a black one.
  if (scene.selected && *scene.selected < scene.cells.size()) {
    const Cell& c = scene.cells[*scene.selected];
    cairo_set_line_width(cr, line * 2);
    set_colour(cr, Rgb{0, 0, 0});
    // Centred one line width outside the cell, the black ring reaches from the cell's edge to two
    // widths out, and the white one covers its middle half. The cell's own colour stays visible.
    ring(c, -line);
    cairo_stroke(cr);
    cairo_set_line_width(cr, line);
    set_colour(cr, Rgb{255, 255, 255});
    ring(c, -line);
    cairo_stroke(cr);
  }
}

}  // namespace ornavel::figure
