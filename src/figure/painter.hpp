#pragma once
// Draws a scene through cairo: the same calls for the window's memory and for
// PNG, SVG and PDF files. A painter keeps the shaped glyphs of every label it
// has drawn, so a frame costs one glyph run per text size and colour and one
// fill per cell colour, however many cells it shows.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "figure/scene.hpp"

namespace ornavel::figure {

class Painter {
 public:
  Painter();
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
  void draw_labels(cairo_t* cr, const Scene& scene);
  void draw_marks(cairo_t* cr, const Scene& scene);
  void draw_magic(cairo_t* cr, const Scene& scene);
  void draw_axes(cairo_t* cr, const Scene& scene);
  void draw_legend(cairo_t* cr, const Scene& scene);
  void draw_panel(cairo_t* cr, const Scene& scene);
  // Queues `text` at size `size`, its left end at x on the baseline y.
  void queue(const std::string& text, double x, double y, double size, Rgb colour, bool mono = false);
  // Draws what was queued, one glyph run a size and colour.
  void flush(cairo_t* cr);
  double ui_size(const Scene& scene) const;
  // `size`, or smaller (in quarter pixels) so that `text` is at most `room` wide.
  double fitted(const std::string& text, double size, double room);

  cairo_font_face_t* sans_;
  cairo_font_face_t* mono_;
  cairo_font_options_t* options_;
  cairo_scaled_font_t* sans_unit_;
  cairo_scaled_font_t* mono_unit_;
  std::unordered_map<std::string, Shaped> sans_cache_, mono_cache_;
  std::vector<Run> runs_;
  std::unordered_map<std::uint64_t, std::size_t> run_of_;
  std::unordered_map<std::uint32_t, std::vector<cairo_rectangle_t>> fills_;
};

}  // namespace ornavel::figure
