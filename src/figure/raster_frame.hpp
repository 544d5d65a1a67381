#pragma once
// One frame's ground, cells' squares and labels' glyphs, put into an image
// surface's pixels a stretch of rows at a time: each stretch gets its rows'
// ground and squares, then every glyph reaching it in the order the glyphs
// were added, clipped to its rows, while those rows are still in the cache.
// A pixel's value therefore does not depend on how the rows are cut into
// stretches nor on which thread paints which stretch, and a pool's threads
// share the stretches of a large frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "figure/raster.hpp"
#include "figure/worker_pool.hpp"

namespace ornavel::figure {

class RasterFrame {
 public:
  // Starts a frame: no squares, no glyphs.
  void clear();
  // A cell's square, opaque 0xFFRRGGBB. Squares of equal rows form a band;
  // where squares overlap, the one of the band with the lower top (then the
  // lower bottom) wins, and within a band the one added later.
  void add_square(const PixelBox& box, std::uint32_t pixel) { squares_.push_back({box, pixel}); }
  // A glyph in `ink` at `at` (from GlyphImages::place), over the squares and
  // the glyphs added before it. The image must outlive paint().
  void add_glyph(const GlyphImage& image, const PixelBox& at, Rgb ink) { glyphs_.push_back({&image, at, ink}); }

  // Every pixel the ground's colour, but the squares' and, inside `clip`,
  // the glyphs'. With a pool, its threads paint stretches too.
  void paint(const Pixels& pixels, std::uint32_t ground, const PixelBox& clip, WorkerPool* pool);

 private:
  struct Square {
    PixelBox box;
    std::uint32_t pixel;
  };
  struct Glyph {
    const GlyphImage* image;
    PixelBox at;
    Rgb ink;
  };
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
  void sort_glyphs(const PixelBox& clip, int stretches);
  void paint_stretch(const Pixels& pixels, std::uint32_t ground, const PixelBox& clip, int stretch) const;

  std::vector<Square> squares_;
  std::vector<Glyph> glyphs_;
  std::vector<Band> bands_;
  std::vector<RowRun> runs_;
  std::vector<std::size_t> covers_;  // bands covering each run
  // The glyphs reaching each stretch: glyph_of_[reach_[s], reach_[s + 1]).
  std::vector<std::size_t> reach_;
  std::vector<std::uint32_t> glyph_of_;
};

}  // namespace ornavel::figure
