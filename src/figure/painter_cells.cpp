// The cells and their labels: cairo's fills and glyph runs on vector
// surfaces; on image surfaces the squares and each cell's kept labels for the
// raster frame, gathered in parts of cells on the pool's threads too.
#include <algorithm>
#include <cmath>

#include "figure/painter.hpp"

namespace ornavel::figure {

namespace {

void set_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Dark text on light cells, light text on dark ones.
Rgb text_on(Rgb fill) {
  const double luma = 0.2126 * fill.r + 0.7152 * fill.g + 0.0722 * fill.b;
  return luma > 128 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// A cell's square on the surface: a small gap between cells once they are
// large enough to show one, edges on whole pixels so that fills stay sharp.
cairo_rectangle_t cell_box(const Grid& camera, int column, int row) {
  const double gap = camera.cell >= 6 ? std::max(1.0, camera.cell * 0.06) : 0;
  const double x = camera.x0 + column * camera.cell, y = camera.y0 + row * camera.cell;
  if (camera.cell < 4) return {x, y, camera.cell, camera.cell};
  const double left = std::round(x + gap / 2), top = std::round(y + gap / 2);
  return {left, top, std::round(x + camera.cell - gap / 2) - left, std::round(y + camera.cell - gap / 2) - top};
}

bool visible(const Box& plot, const cairo_rectangle_t& r) {
  return r.x < plot.x + plot.width && r.x + r.width > plot.x && r.y < plot.y + plot.height &&
         r.y + r.height > plot.y;
}

}  // namespace

void Painter::draw_cells(cairo_t* cr, const Scene& scene) {
  for (auto& [colour, boxes] : fills_) boxes.clear();
  for (const Cell& cell : scene.cells) {
    const cairo_rectangle_t box = cell_box(scene.grid, cell.column, cell.row);
    if (visible(scene.plot, box)) fills_[packed(cell.fill)].push_back(box);
  }
  cairo_set_antialias(cr, scene.grid.cell < 4 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  for (const auto& [colour, boxes] : fills_) {
    if (boxes.empty()) continue;
    for (const cairo_rectangle_t& b : boxes) cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    set_colour(cr, Rgb{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                          static_cast<std::uint8_t>(colour)});
    cairo_fill(cr);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

namespace {

// The top-left corner (x, y) of a cell whose labels show at the scene's zoom.
bool labels_show(const Scene& scene, const Cell& c, double& x, double& y) {
  const double cell = scene.grid.cell;
  if (cell < explorer::kNameFromCell) return false;
  x = scene.grid.x0 + c.column * cell, y = scene.grid.y0 + c.row * cell;
  return x <= scene.plot.x + scene.plot.width && x + cell >= scene.plot.x && y <= scene.plot.y + scene.plot.height &&
         y + cell >= scene.plot.y;
}

// Cells a part of the raster frame: a few parts for each of the pool's threads.
constexpr std::size_t kCellsAPart = 256;

// Frames of at least this many pixels are shared among the pool's threads;
// below, waking them costs about what they would save.
constexpr std::int64_t kPoolFromPixels = 1'000'000;

}  // namespace

bool Painter::kept_for(const CellLabels& kept, const Cell& c, double cell) {
  return kept.cell == cell && kept.name == c.name && kept.half_life == c.half_life;
}

Painter::CellLabels& Painter::labels_of(const Scene& scene, std::size_t index) {
  if (cell_labels_.size() < scene.cells.size()) cell_labels_.resize(scene.cells.size());
  const Cell& c = scene.cells[index];
  const double cell = scene.grid.cell;
  CellLabels& kept = cell_labels_[index];
  if (kept_for(kept, c, cell)) return kept;
  kept.name = c.name;
  kept.half_life = c.half_life;
  kept.cell = cell;
  kept.count = 0;
  kept.glyphs_generation = 0;
  const bool half_lives = cell >= explorer::kHalfLifeFromCell;
  const double room = cell * 0.88;
  // A label too wide for its cell is drawn smaller by steps of 15%, so that
  // the labels of a row fall into a few glyph runs (each run costs its width).
  auto fitted = [&](double wanted, double width) {
    double size = std::floor(wanted * 4) / 4;
    for (int step = 0; step < 8 && width * size > room; ++step) size = std::floor(size * 0.85 * 4) / 4;
    return width * size > room ? std::floor(room / width * 4) / 4 : size;
  };
  if (!c.name.empty()) {
    const Shaped& s = shaped(c.name);
    const double size = fitted(cell * 0.30, s.width);
    kept.labels[kept.count++] = {&s, size, (cell - s.width * size) / 2, cell * (half_lives ? 0.46 : 0.60)};
  }
  if (half_lives && !c.half_life.empty()) {
    const Shaped& s = shaped(c.half_life);
    const double size = fitted(cell * 0.19, s.width);
    kept.labels[kept.count++] = {&s, size, (cell - s.width * size) / 2, cell * 0.78};
  }
  return kept;
}

WorkerPool* Painter::pool_for(const Pixels& pixels) {
  if (helpers_ == 0 || std::int64_t{pixels.width} * pixels.height < kPoolFromPixels) return nullptr;
  if (!pool_) pool_ = std::make_unique<WorkerPool>(helpers_);
  return pool_.get();
}

void Painter::fill_cells(const Pixels& pixels, const Scene& scene) {
  glyph_images_.trim();
  if (cell_labels_.size() < scene.cells.size()) cell_labels_.resize(scene.cells.size());
  const std::size_t parts = (scene.cells.size() + kCellsAPart - 1) / kCellsAPart;
  frame_.start(parts);
  WorkerPool* pool = pool_for(pixels);
  // On the pool's threads the parts whose labels were all kept from the frame
  // before; a part with a label to make anew is made here, on this thread.
  unfinished_.assign(parts, 1);
  if (pool) pool->run(parts, [&](std::size_t k) { unfinished_[k] = !gather(scene, k, true); });
  for (std::size_t k = 0; k < parts; ++k) {
    if (unfinished_[k]) gather(scene, k, false);
  }
  const int px0 = static_cast<int>(scene.plot.x), py0 = static_cast<int>(scene.plot.y);
  frame_.paint(pixels, 0xFF000000u | packed(scene.background),
               {px0, py0, px0 + static_cast<int>(scene.plot.width), py0 + static_cast<int>(scene.plot.height)}, pool);
}

bool Painter::gather(const Scene& scene, std::size_t part, bool kept_only) {
  RasterFrame::Part& out = frame_.part(part);
  out.clear();
  // The same squares as draw_cells gives, clipped to the plot.
  const int px0 = static_cast<int>(scene.plot.x), py0 = static_cast<int>(scene.plot.y);
  const int px1 = px0 + static_cast<int>(scene.plot.width), py1 = py0 + static_cast<int>(scene.plot.height);
  const std::size_t end = std::min(scene.cells.size(), (part + 1) * kCellsAPart);
  for (std::size_t i = part * kCellsAPart; i < end; ++i) {
    const Cell& c = scene.cells[i];
    const cairo_rectangle_t b = cell_box(scene.grid, c.column, c.row);
    if (visible(scene.plot, b)) {
      const PixelBox box{std::max(px0, static_cast<int>(b.x)), std::max(py0, static_cast<int>(b.y)),
                         std::min(px1, static_cast<int>(b.x + b.width)), std::min(py1, static_cast<int>(b.y + b.height))};
      if (!box.empty()) out.add_square(box, 0xFF000000u | packed(c.fill));
    }
    double x, y;
    if (!labels_show(scene, c, x, y)) continue;
    CellLabels* labels = &cell_labels_[i];
    if (!kept_only) {
      labels = &labels_of(scene, i);
      with_glyphs(*labels);
    } else if (!kept_for(*labels, c, scene.grid.cell) || labels->glyphs_generation != glyph_images_.generation()) {
      return false;
    }
    const Rgb ink = text_on(c.fill);
    for (int n = 0; n < labels->count; ++n) {
      const Label& label = labels->labels[n];
      out.add_label(labels->glyphs.data() + label.first, label.count, x + label.dx, y + label.dy, ink, label.ink_top,
                    label.ink_bottom);
    }
  }
  return true;
}

void Painter::with_glyphs(CellLabels& labels) {
  if (labels.glyphs_generation == glyph_images_.generation()) return;
  labels.glyphs.clear();
  for (int n = 0; n < labels.count; ++n) {
    Label& label = labels.labels[n];
    label.first = labels.glyphs.size();
    label.count = label.shaped->glyphs.size();
    label.ink_top = label.ink_bottom = 0;
    for (const cairo_glyph_t& g : label.shaped->glyphs) {
      const GlyphImage& image = glyph_images_.image(sans_, 0, options_, g.index, label.size);
      const LabelGlyph placed{&image, g.x * label.size, g.y * label.size};
      label.ink_top = std::min(label.ink_top, placed.dy + image.top);
      label.ink_bottom = std::max(label.ink_bottom, placed.dy + image.top + image.height);
      labels.glyphs.push_back(placed);
    }
  }
  labels.glyphs_generation = glyph_images_.generation();
}

void Painter::draw_labels(cairo_t* cr, const Scene& scene) {
  for (std::size_t i = 0; i < scene.cells.size(); ++i) {
    double x, y;
    if (!labels_show(scene, scene.cells[i], x, y)) continue;
    const CellLabels& labels = labels_of(scene, i);
    const Rgb ink = text_on(scene.cells[i].fill);
    for (int n = 0; n < labels.count; ++n) {
      const Label& label = labels.labels[n];
      queue(*label.shaped, x + label.dx, y + label.dy, label.size, ink);
    }
  }
  flush(cr);
}

}  // namespace ornavel::figure
