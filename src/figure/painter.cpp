#include "figure/painter.hpp"

#include "figure/layout.hpp"
#include "figure/raster.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace ornavel::figure {

namespace {

// Glyphs are shaped once at this size and scaled: the metrics are unhinted,
// so they scale exactly, and a large size keeps FreeType's 1/64 steps small.
constexpr double kShapeSize = 256;

void set_colour(cairo_t* cr, Rgb c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

std::uint32_t packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

cairo_scaled_font_t* unit_font(cairo_font_face_t* face, const cairo_font_options_t* options) {
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, kShapeSize, kShapeSize);
  cairo_matrix_init_identity(&identity);
  return cairo_scaled_font_create(face, &size, &identity, options);
}

// Dark text on light cells, light text on dark ones.
Rgb text_on(Rgb fill) {
  const double luma = 0.2126 * fill.r + 0.7152 * fill.g + 0.0722 * fill.b;
  return luma > 128 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

}  // namespace

struct Painter::Run {
  double size;
  Rgb colour;
  bool mono;
  std::vector<cairo_glyph_t> glyphs;
};

int Painter::default_helpers() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 0, 4);
}

Painter::Painter(int helpers)
    : helpers_(std::max(0, helpers)),
      sans_(cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL)),
      mono_(cairo_toy_font_face_create("DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL)),
      options_(cairo_font_options_create()) {
  // The same outlines on every surface: no hinting, grey antialiasing.
  cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options_, CAIRO_ANTIALIAS_GRAY);
  sans_unit_ = unit_font(sans_, options_);
  mono_unit_ = unit_font(mono_, options_);
}

Painter::~Painter() {
  cairo_scaled_font_destroy(sans_unit_);
  cairo_scaled_font_destroy(mono_unit_);
  cairo_font_options_destroy(options_);
  cairo_font_face_destroy(sans_);
  cairo_font_face_destroy(mono_);
}

const Painter::Shaped& Painter::shaped(const std::string& text, bool mono) {
  auto& cache = mono ? mono_cache_ : sans_cache_;
  if (auto found = cache.find(text); found != cache.end()) return found->second;
  Shaped result;
  cairo_scaled_font_t* font = mono ? mono_unit_ : sans_unit_;
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
    result.width = extents.x_advance / kShapeSize;
    result.glyphs.assign(glyphs, glyphs + count);
    for (cairo_glyph_t& g : result.glyphs) {
      g.x /= kShapeSize;
      g.y /= kShapeSize;
    }
  }
  cairo_glyph_free(glyphs);
  return cache.emplace(text, std::move(result)).first->second;
}

void Painter::queue(const std::string& text, double x, double y, double size, Rgb colour, bool mono) {
  queue(shaped(text, mono), x, y, size, colour, mono);
}

void Painter::queue(const Shaped& s, double x, double y, double size, Rgb colour, bool mono) {
  if (s.glyphs.empty()) return;
  // One run a size, colour and band of baselines: cairo composites a run over
  // the box of all its glyphs, so one run across the whole surface would cost
  // the whole surface.
  const auto band = static_cast<std::int64_t>(std::floor(y / std::max(4.0, size * 2)));
  const std::uint64_t key = (static_cast<std::uint64_t>(band & 0xFFFFF) << 44) ^
                            (static_cast<std::uint64_t>(size * 4) << 28) ^ (std::uint64_t{packed(colour)} << 1) ^
                            (mono ? 1u : 0u);
  auto [place, fresh] = run_of_.try_emplace(key, runs_.size());
  if (fresh) runs_.push_back(Run{size, colour, mono, {}});
  Run& run = runs_[place->second];
  for (cairo_glyph_t g : s.glyphs) {
    g.x = x + g.x * size;
    g.y = y + g.y * size;
    run.glyphs.push_back(g);
  }
}

void Painter::show_runs(cairo_t* cr, const std::vector<Run>& runs) const {
  for (const Run& run : runs) {
    if (run.glyphs.empty()) continue;
    cairo_set_font_face(cr, run.mono ? mono_ : sans_);
    cairo_set_font_options(cr, options_);
    cairo_set_font_size(cr, run.size);
    set_colour(cr, run.colour);
    cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
  }
}

void Painter::drop_runs() {
  runs_.clear();
  run_of_.clear();
}

void Painter::flush(cairo_t* cr) {
  show_runs(cr, runs_);
  drop_runs();
}

double Painter::ui_size(const Scene& scene) const { return text_size(scene.width, scene.height); }

namespace {

bool whole(double v) { return v == std::floor(v); }

// The raster target when the plot lies on whole pixels, as its clip does.
std::optional<Pixels> raster_for(cairo_t* cr, const Scene& scene) {
  const Box& p = scene.plot;
  if (!whole(p.x) || !whole(p.y) || !whole(p.width) || !whole(p.height)) return std::nullopt;
  return raster_target(cr);
}

}  // namespace

void Painter::draw(cairo_t* cr, const Scene& scene) {
  const std::optional<Pixels> raster = raster_for(cr, scene);
  // Cells of 4 pixels and more lie on whole pixels (below, they are smoothed).
  if (raster && scene.grid.cell >= 4 && draw_on_cells(cr, *raster, scene)) return;
  cairo_save(cr);
  if (raster && scene.grid.cell >= 4) {
    fill_cells(*raster, scene);  // again: cairo refused a band
    cairo_surface_mark_dirty(cairo_get_target(cr));
  } else {
    set_colour(cr, scene.background);
    cairo_paint(cr);
  }
  cairo_save(cr);
  clip_to_plot(cr, scene);
  if (!raster || scene.grid.cell < 4) {
    draw_cells(cr, scene);
    draw_labels(cr, scene);
  }
  queue_magic_numbers(scene);
  draw_plot_marks(cr, scene);
  cairo_restore(cr);
  draw_outside_plot(cr, scene);
  cairo_restore(cr);
}

bool Painter::draw_on_cells(cairo_t* cr, const Pixels& raster, const Scene& scene) {
  cairo_surface_flush(cairo_get_target(cr));
  fill_cells(raster, scene);
  cairo_surface_mark_dirty(cairo_get_target(cr));  // no longer the clear surface cairo made
  queue_magic_numbers(scene);
  // The marks over the cells in bands of rows, on the pool's threads too, and
  // beside them, through `cr` with the plot's pixels left to the bands, the
  // axes, the legend and the panel.
  const bool drawn = draw_in_bands(
      raster, pool_for(raster),
      [&](cairo_t* band) {
        clip_to_plot(band, scene);
        draw_plot_marks(band, scene);
      },
      [&] {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, raster.width, raster.height);
        cairo_rectangle(cr, scene.plot.x, scene.plot.y + scene.plot.height, scene.plot.width, -scene.plot.height);
        cairo_clip(cr);  // a region: the plot's hole in the whole surface
        draw_outside_plot(cr, scene);
        cairo_restore(cr);
      });
  cairo_surface_mark_dirty(cairo_get_target(cr));
  return drawn;
}

void Painter::clip_to_plot(cairo_t* cr, const Scene& scene) {
  cairo_rectangle(cr, scene.plot.x, scene.plot.y, scene.plot.width, scene.plot.height);
  cairo_clip(cr);
}

void Painter::draw_outside_plot(cairo_t* cr, const Scene& scene) {
  draw_axes(cr, scene);
  draw_legend(cr, scene);
  draw_panel(cr, scene);
}

bool Painter::paint(const Scene& scene, std::uint32_t* pixels, int stride) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, scene.width, scene.height, stride);
  cairo_t* cr = cairo_create(surface);
  draw(cr, scene);
  cairo_surface_flush(surface);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

namespace {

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

Painter::CellLabels& Painter::labels_of(const Scene& scene, std::size_t index) {
  if (cell_labels_.size() < scene.cells.size()) cell_labels_.resize(scene.cells.size());
  const Cell& c = scene.cells[index];
  const double cell = scene.grid.cell;
  CellLabels& kept = cell_labels_[index];
  if (kept.cell == cell && kept.name == c.name && kept.half_life == c.half_life) return kept;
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

template <typename Put>
void Painter::each_label(const Scene& scene, std::size_t index, const Put& put) {
  const double cell = scene.grid.cell;
  if (cell < explorer::kNameFromCell) return;
  const Cell& c = scene.cells[index];
  const double x = scene.grid.x0 + c.column * cell, y = scene.grid.y0 + c.row * cell;
  if (x > scene.plot.x + scene.plot.width || x + cell < scene.plot.x || y > scene.plot.y + scene.plot.height ||
      y + cell < scene.plot.y) {
    return;
  }
  put(labels_of(scene, index), x, y, text_on(c.fill));
}

namespace {

// Frames of at least this many pixels are shared among the pool's threads;
// below, waking them costs about what they would save.
constexpr std::int64_t kPoolFromPixels = 1'000'000;

}  // namespace

WorkerPool* Painter::pool_for(const Pixels& pixels) {
  if (helpers_ == 0 || std::int64_t{pixels.width} * pixels.height < kPoolFromPixels) return nullptr;
  if (!pool_) pool_ = std::make_unique<WorkerPool>(helpers_);
  return pool_.get();
}

void Painter::fill_cells(const Pixels& pixels, const Scene& scene) {
  // The same squares as draw_cells gives, clipped to the plot.
  const int px0 = static_cast<int>(scene.plot.x), py0 = static_cast<int>(scene.plot.y);
  const int px1 = px0 + static_cast<int>(scene.plot.width), py1 = py0 + static_cast<int>(scene.plot.height);
  frame_.clear();
  for (const Cell& cell : scene.cells) {
    const cairo_rectangle_t b = cell_box(scene.grid, cell.column, cell.row);
    if (!visible(scene.plot, b)) continue;
    const PixelBox box{std::max(px0, static_cast<int>(b.x)), std::max(py0, static_cast<int>(b.y)),
                       std::min(px1, static_cast<int>(b.x + b.width)), std::min(py1, static_cast<int>(b.y + b.height))};
    if (!box.empty()) frame_.add_square(box, 0xFF000000u | packed(cell.fill));
  }
  glyph_images_.trim();
  for (std::size_t i = 0; i < scene.cells.size(); ++i) {
    each_label(scene, i, [&](CellLabels& labels, double x, double y, Rgb ink) {
      with_glyphs(labels);
      for (int n = 0; n < labels.count; ++n) {
        const Label& label = labels.labels[n];
        frame_.add_label(labels.glyphs.data() + label.first, label.count, x + label.dx, y + label.dy, ink,
                         label.ink_top, label.ink_bottom);
      }
    });
  }
  frame_.paint(pixels, 0xFF000000u | packed(scene.background), {px0, py0, px1, py1}, pool_for(pixels));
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
    each_label(scene, i, [&](const CellLabels& labels, double x, double y, Rgb ink) {
      for (int n = 0; n < labels.count; ++n) {
        const Label& label = labels.labels[n];
        queue(*label.shaped, x + label.dx, y + label.dy, label.size, ink);
      }
    });
  }
  flush(cr);
}

}  // namespace ornavel::figure
