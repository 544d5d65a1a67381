#pragma once
// Where cairo draws one to one into an image surface (the window's memory, a
// PNG file), the painter writes the ground and the cells straight into the
// surface's pixels, each pixel once, and puts the cells' labels together from
// glyph images that cairo drew once a size. The pixels are the ones cairo's
// own drawing of the same cells and glyphs gives: solid boxes on whole
// pixels, each glyph's coverage at its position rounded to a whole pixel and
// blended over what lies below with the same 8-bit arithmetic.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "figure/scene.hpp"

namespace ornavel::figure {

// [x0, x1) x [y0, y1) in whole pixels.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// An image surface's pixels, 0xAARRGGBB (the top byte unused for RGB24).
struct Pixels {
  unsigned char* data = nullptr;
  int stride = 0;  // bytes a row
  int width = 0, height = 0;
  cairo_format_t format = CAIRO_FORMAT_RGB24;
  std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{y} * stride); }
};

// 0xRRGGBB.
inline std::uint32_t packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The target's pixels when `cr` draws one to one, unclipped and untransformed,
// into an RGB24 or ARGB32 image surface; none otherwise (vector surfaces).
std::optional<Pixels> raster_target(cairo_t* cr);

// A glyph's coverage at one size, as cairo rasterises it, with the offset of
// its top-left pixel from its origin rounded to a whole pixel.
struct GlyphImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  // width x height
};

// Glyph images drawn by cairo once for each font, glyph and size (in quarter
// pixels, the sizes labels take), blended into pixels.
class GlyphImages {
 public:
  // `face` is one of a few faces the caller keeps, told apart by `face_id`.
  const GlyphImage& image(cairo_font_face_t* face, int face_id, const cairo_font_options_t* options,
                          unsigned long glyph, double size);
  // Called before a frame's glyphs are looked up: drops every image when
  // there are too many (sizes come in quarter pixels; a bound all the same),
  // never in the middle of a frame, whose glyphs point at the images.
  void trim();
  // Changes whenever images were dropped, so that pointers to them kept
  // elsewhere are known to be stale.
  std::uint64_t generation() const { return generation_; }
  // Where the glyph's pixels go with its origin at (x, y).
  static PixelBox place(const GlyphImage& glyph, double x, double y);
  // The glyph in `ink` at `at` (from place), clipped to `clip`.
  static void blend(const Pixels& pixels, const PixelBox& clip, const GlyphImage& glyph, const PixelBox& at,
                    Rgb ink);

 private:
  std::unordered_map<std::uint64_t, GlyphImage> images_;
  std::uint64_t generation_ = 1;
};

}  // namespace ornavel::figure
