#pragma once
// Draws a scene through cairo: the same drawing for the window's memory and for
// PNG, SVG and PDF files. On an image surface (the window, PNG) the ground, the
// cells and their labels go straight into the pixels (figure/raster.hpp); on
// the vector surfaces they are cairo's paths and glyph runs, one fill per cell
// colour and one run per text size and colour. A painter keeps the shaped
// glyphs of every label it has drawn, the glyph images of every size and
// each cell's labels from the frame before; a large frame's pixels are shared
// among a few threads of its own (figure/raster_frame.hpp).
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "figure/raster.hpp"
#include "figure/raster_frame.hpp"
#include "figure/scene.hpp"
#include "figure/worker_pool.hpp"

namespace ornavel::figure {

class Painter {
 public:
  // Threads besides the caller's for large frames: a few, fewer on a machine
  // of few cores, none on one core.
  static int default_helpers();
  // `helpers` threads are made by the first frame large enough to gain from
  // them; with 0 every frame is painted on the calling thread alone.
  explicit Painter(int helpers = default_helpers());
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // The whole scene onto `cr`, whose user space is the scene's pixels.
  void draw(cairo_t* cr, const Scene& scene);

  // The scene into 32-bit pixels (0xRRGGBB, the top byte unused) of the
  // scene's size, `stride` bytes a row. False when cairo refuses.
  bool paint(const Scene& scene, std::uint32_t* pixels, int stride);

  // A text's glyphs at size 1 and its width at that size.
  struct Shaped {
    std::vector<cairo_glyph_t> glyphs;
    double width = 0;
  };
  const Shaped& shaped(const std::string& text, bool mono = false);

 private:
  struct Run;
  void draw_cells(cairo_t* cr, const Scene& scene);
  // The cells and the ground straight into an image surface's pixels.
  void fill_cells(const Pixels& pixels, const Scene& scene);
  // The cells' names and half-lives through cairo's glyph runs.
  void draw_labels(cairo_t* cr, const Scene& scene);
  // A cell's labels at a cell size: each one's glyphs, its size and the left
  // end of its baseline from the cell's top-left corner.
  struct Label {
    const Shaped* shaped;
    double size, dx, dy;
    // For image surfaces: its glyphs' first place in CellLabels::glyphs, how
    // many, and the rows their ink reaches from the baseline.
    std::size_t first = 0, count = 0;
    double ink_top = 0, ink_bottom = 0;
  };
  struct CellLabels {
    double cell = -1;  // the cell size they were made for
    int count = 0;
    Label labels[2];
    // For image surfaces, made when first asked for: the labels' glyphs.
    std::vector<LabelGlyph> glyphs;
    std::uint64_t glyphs_generation = 0;  // of the glyph images they point at; 0: not made
    std::string name, half_life;          // the texts they were made for
  };
  // Cell `index`'s labels, kept from frame to frame while its texts and the
  // cell size stay the same, so that a frame seldom looks a text up.
  CellLabels& labels_of(const Scene& scene, std::size_t index);
  // Their glyphs' images, made again when the images were dropped.
  void with_glyphs(CellLabels& labels);
  static bool kept_for(const CellLabels& kept, const Cell& c, double cell);
  // Part `part` of the raster frame: its cells' squares and labels. With
  // `kept_only`, which touches nothing but the part (the pool's threads make
  // parts at once), false as soon as a cell's labels must be made anew.
  bool gather(const Scene& scene, std::size_t part, bool kept_only);
  // The pool for a frame of these pixels; none when too small to gain.
  WorkerPool* pool_for(const Pixels& pixels);
  // On an image surface: the cells, then over them in bands of rows the
  // marks and beside them everything outside the plot. False when cairo
  // refused a band: then nothing holds.
  bool draw_on_cells(cairo_t* cr, const Pixels& raster, const Scene& scene);
  static void clip_to_plot(cairo_t* cr, const Scene& scene);
  // The magic lines with their numbers and the marks (search matches, the
  // chain, the selection), inside the plot: what the cells' bands have over
  // them. Touches nothing but `cr`, so bands are drawn at once; the numbers
  // are queued first, into magic_numbers_.
  void draw_plot_marks(cairo_t* cr, const Scene& scene) const;
  void queue_magic_numbers(const Scene& scene);
  // The axes, the legend and the panel.
  void draw_outside_plot(cairo_t* cr, const Scene& scene);
  void stroke_magic(cairo_t* cr, const Scene& scene) const;
  void draw_marks(cairo_t* cr, const Scene& scene) const;
  void draw_axes(cairo_t* cr, const Scene& scene);
  void draw_legend(cairo_t* cr, const Scene& scene);
  void draw_panel(cairo_t* cr, const Scene& scene);
  // Queues `text` at size `size`, its left end at x on the baseline y.
  void queue(const std::string& text, double x, double y, double size, Rgb colour, bool mono = false);
  void queue(const Shaped& shaped, double x, double y, double size, Rgb colour, bool mono = false);
  // Draws what was queued, one glyph run a size and colour, and drops it.
  void flush(cairo_t* cr);
  void show_runs(cairo_t* cr, const std::vector<Run>& runs) const;
  void drop_runs();
  double ui_size(const Scene& scene) const;
  // `size`, or smaller (in quarter pixels) so that `text` is at most `room` wide.
  double fitted(const std::string& text, double size, double room);

  GlyphImages glyph_images_;
  RasterFrame frame_;
  std::vector<unsigned char> unfinished_;  // a part for each (a byte each: parts are made at once)
  std::vector<CellLabels> cell_labels_;
  int helpers_;
  std::unique_ptr<WorkerPool> pool_;
  cairo_font_face_t* sans_;
  cairo_font_face_t* mono_;
  cairo_font_options_t* options_;
  cairo_scaled_font_t* sans_unit_;
  cairo_scaled_font_t* mono_unit_;
  std::unordered_map<std::string, Shaped> sans_cache_, mono_cache_;
  std::vector<Run> runs_, magic_numbers_;
  std::unordered_map<std::uint64_t, std::size_t> run_of_;
  std::unordered_map<std::uint32_t, std::vector<cairo_rectangle_t>> fills_;
};

}  // namespace ornavel::figure
