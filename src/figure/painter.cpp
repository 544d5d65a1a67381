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

cairo_scaled_font_t* unit_font(cairo_font_face_t* face, const cairo_font_options_t* options) {
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, kShapeSize, kShapeSize);
  cairo_matrix_init_identity(&identity);
  return cairo_scaled_font_create(face, &size, &identity, options);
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

}  // namespace ornavel::figure
