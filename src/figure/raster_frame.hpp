#pragma once
// One frame's ground, cells' squares and labels' glyphs, put into an image
// surface's pixels a stretch of rows at a time: each stretch gets its rows'
// ground and squares, then the glyphs of every label reaching it in the order
// the labels were added, clipped to its rows, while those rows are still in
// the cache. Each stretch places its labels' glyphs itself.
// A pixel's value therefore does not depend on how the rows are cut into
// stretches nor on which thread paints which stretch, and a pool's threads
// share the stretches of a large frame.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "figure/raster.hpp"
#include "figure/worker_pool.hpp"

namespace ornavel::figure {

// A glyph of a label: its image and its origin from the label's origin.
struct LabelGlyph {
  const GlyphImage* image;
  double dx, dy;
};

class RasterFrame {
  struct Square {
    PixelBox box;
    std::uint32_t pixel;
  };
  struct Label {
    const LabelGlyph* glyphs;
    std::size_t count;
    double x, y;
    Rgb ink;
    int top, bottom;  // rows
  };

 public:
  // The squares and labels of a frame come in parts, each made on its own
  // (on any thread), that follow each other in their order.
  class Part {
   public:
    // A cell's square, opaque 0xFFRRGGBB. Squares of equal rows form a band;
    // where squares overlap, the one of the band with the lower top (then
    // the lower bottom) wins, and within a band the one added later.
    void add_square(const PixelBox& box, std::uint32_t pixel) { squares_.push_back({box, pixel}); }
    // A label's `count` glyphs in `ink`, its origin at (x, y), over the
    // squares and the labels added before it; its glyphs lie within the rows
    // [y + top, y + bottom). The glyphs and their images must outlive paint().
    void add_label(const LabelGlyph* glyphs, std::size_t count, double x, double y, Rgb ink, double top,
                   double bottom);
    void clear();

   private:
    friend class RasterFrame;
    std::vector<Square> squares_;
    std::vector<Label> labels_;
  };
  // Starts a frame of `parts` empty parts.
  void start(std::size_t parts);
  Part& part(std::size_t k) { return parts_[k]; }

  // Every pixel the ground's colour, but the squares' and, inside `clip`,
  // the glyphs'. With a pool, its threads paint stretches too.
  void paint(const Pixels& pixels, std::uint32_t ground, const PixelBox& clip, WorkerPool* pool);

 private:
  // Rows [top, bottom) that all look the same: the ground, then the squares
  // of the bands covers_[first, first + count) in their order.
  struct RowRun {
    int top, bottom;
    std::size_t first, count;
  };
  struct Band {
    int top, bottom;
    std::size_t begin, end;  // its squares
  };
  void cut_rows(int height);
  void sort_labels(const PixelBox& clip, int stretches);
  void paint_stretch(const Pixels& pixels, std::uint32_t ground, const PixelBox& clip, int stretch) const;

  std::vector<Part> parts_;
  // All parts' squares and labels, in order.
  std::vector<Square> squares_;
  std::vector<Label> labels_;
  std::vector<Band> bands_;
  std::vector<RowRun> runs_;
  std::vector<std::size_t> covers_;  // bands covering each run
  // The labels reaching each stretch: label_of_[reach_[s], reach_[s + 1]).
  std::vector<std::size_t> reach_;
  std::vector<std::uint32_t> label_of_;
};

// Calls band(cr) once for each band of rows of the pixels, a band for each
// of the pool's threads and the caller's (without a pool, one band of all
// rows), with a cairo context of its own that draws into the band's rows only
// and whose user space is the whole surface's pixels: cairo's pixels are the
// same as one context's on the whole surface. Calls beside() once as well,
// at the same time as the bands on some thread. `band` must touch nothing but
// its context, and `beside` nothing that the bands touch. False when cairo
// refused a band.
bool draw_in_bands(const Pixels& pixels, WorkerPool* pool, const std::function<void(cairo_t*)>& band,
                   const std::function<void()>& beside);

}  // namespace ornavel::figure
