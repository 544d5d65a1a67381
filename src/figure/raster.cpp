/*
 * Finds out whether a context's pixels can be written directly, and draws glyphs into them from
 * kept coverage images. raster_target hands out the surface's memory, image has cairo draw a glyph
 * the first time it is asked for, place turns a position into a pixel box, and blend mixes the ink
 * into that box. References from image hold until trim empties the map and raises the generation.
 * The SSE2 and plain blending must agree to the bit, since one row may use both.
 */
#include "figure/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ornavel::figure {

// Each test that fails gives none, which leaves the caller to draw through cairo. The pixels are
// borrowed from the surface and are valid no longer than it is.
std::optional<Pixels> raster_target(cairo_t* cr) {
  cairo_surface_t* surface = cairo_get_target(cr);
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double dx, dy, sx, sy;
  cairo_surface_get_device_offset(surface, &dx, &dy);
  cairo_surface_get_device_scale(surface, &sx, &sy);
  // User coordinates must equal pixel indices exactly; with a device scale of 2, for instance, a
  // cell at 10 would belong at pixel 20.
  if (m.xx != 1 || m.yx != 0 || m.xy != 0 || m.yy != 1 || m.x0 != 0 || m.y0 != 0 || dx != 0 || dy != 0 || sx != 1 ||
      sy != 1) {
    return std::nullopt;
  }
  Pixels pixels{cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), format};
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  // Cairo gives a null pointer for a surface in an error state. Clip extents smaller than the
  // surface, such as 0 to 400 on a width of 800, mean that writing every pixel would pass the
  // clip.
  if (pixels.data == nullptr || x0 > 0 || y0 > 0 || x1 < pixels.width || y1 < pixels.height) return std::nullopt;
  return pixels;
}

// Up to 50000 images are kept; beyond that all go at once, and the raised generation tells holders
// of pointers to look their glyphs up again.
void GlyphImages::trim() {
  if (images_.size() <= 50000) return;
  images_.clear();
  ++generation_;
}

// The map does not move its elements when it grows, so earlier references survive later calls. A
// call may insert and takes no lock, so calls must not overlap on different threads.
const GlyphImage& GlyphImages::image(cairo_font_face_t* face, int face_id, const cairo_font_options_t* options,
                                     unsigned long glyph, double size) {
  const auto quarters = static_cast<std::uint64_t>(std::lround(size * 4));
  // The face takes the low 8 bits, the size in quarters the next 16, and the glyph the rest: glyph
  // 5 at 9.5 on face 1 is 5 << 24 | 38 << 8 | 1. The options are not in the key, so they must stay
  // the same for one cache.
  const std::uint64_t key = (std::uint64_t(glyph) << 24) | ((quarters & 0xFFFF) << 8) | std::uint64_t(face_id & 0xFF);
  if (auto found = images_.find(key); found != images_.end()) return found->second;

  // The glyph drawn by cairo as it draws it onto the surface, on a surface of
  // coverage only, its origin on a whole pixel.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(probe);
  cairo_set_font_face(cr, face);
  cairo_set_font_options(cr, options);
  cairo_set_font_size(cr, size);
  cairo_glyph_t g{glyph, 0, 0};
  cairo_text_extents_t ink;
  cairo_glyph_extents(cr, &g, 1, &ink);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);

  GlyphImage result;
  // A glyph without ink, such as a space, is kept as an empty image, so it is not measured again.
  if (ink.width > 0 && ink.height > 0) {
    // Two spare pixels on each side leave room for antialiasing beyond the measured extents. A
    // bearing of 0.6 and width of 5.1 give left -2, right 8 and so a width of 10.
    const int left = static_cast<int>(std::floor(ink.x_bearing)) - 2;
    const int top = static_cast<int>(std::floor(ink.y_bearing)) - 2;
    const int width = static_cast<int>(std::ceil(ink.x_bearing + ink.width)) + 2 - left;
    const int height = static_cast<int>(std::ceil(ink.y_bearing + ink.height)) + 2 - top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cr = cairo_create(surface);
    cairo_set_font_face(cr, face);
    cairo_set_font_options(cr, options);
    cairo_set_font_size(cr, size);
    // The origin is shifted so that the surface's pixel (0, 0) is the one at (left, top) from the
    // origin.
    g = {glyph, static_cast<double>(-left), static_cast<double>(-top)};
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Kept without the rows and columns that hold no coverage.
    int x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (data[y * stride + x] != 0) {
          // x1 and y1 are exclusive. The starting values are inside out, so a surface without
          // coverage leaves x0 above x1 and the image empty.
          x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
    if (x0 < x1) {
      // Rows padded with no coverage to whole groups of four pixels, which
      // blend leaves as they are.
      x1 = std::min(width, x0 + (x1 - x0 + 3) / 4 * 4);
      result.left = left + x0;
      result.top = top + y0;
      // The copy may not read past the surface, so near its right edge x1 is cut and the width
      // rounded up again: 7 columns copied still make 8, the last one zero from resize.
      result.width = (x1 - x0 + 3) / 4 * 4;
      result.height = y1 - y0;
      result.alpha.resize(static_cast<std::size_t>(result.width) * result.height);
      for (int y = y0; y < y1; ++y) std::memcpy(&result.alpha[(y - y0) * result.width], data + y * stride + x0, x1 - x0);
    }
    cairo_surface_destroy(surface);
  }
  return images_.emplace(key, std::move(result)).first->second;
}

namespace {

// a·b/255 rounded, as cairo's pixel library computes it for 8-bit channels.
inline std::uint32_t times(std::uint32_t a, std::uint32_t b) {
  // Exact rounding without a division: 200 and 100 give t = 20128, then (78 + 20128) >> 8 = 78.
  // The largest sum, 65407 for 255 and 255, still fits 16 bits, which over4 relies on.
  const std::uint32_t t = a * b + 0x80;
  return ((t >> 8) + t) >> 8;
}

// One pixel: the ink through coverage m over d; d's top byte kept (the
// ground is opaque, and stays so under opaque ink).
inline std::uint32_t over(std::uint32_t d, std::uint32_t m, Rgb ink) {
  // The two weights add up to 255, so a channel's sum cannot exceed 255 and carry into its
  // neighbour. Black ink at coverage 128 over 255 leaves 127.
  const std::uint32_t keep = 255 - m;
  const std::uint32_t r = times(ink.r, m) + times((d >> 16) & 0xFF, keep);
  const std::uint32_t g = times(ink.g, m) + times((d >> 8) & 0xFF, keep);
  const std::uint32_t b = times(ink.b, m) + times(d & 0xFF, keep);
  return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

#if defined(__SSE2__)
// Four pixels at once, with the same arithmetic in 16-bit lanes.
inline void over4(std::uint32_t* out, const std::uint8_t* coverage, Rgb ink) {
  std::uint32_t four;
  std::memcpy(&four, coverage, 4);
  if (four == 0) return;
  const __m128i zero = _mm_setzero_si128();
  __m128i m = _mm_cvtsi32_si128(static_cast<int>(four));
  m = _mm_unpacklo_epi8(m, m);
  m = _mm_unpacklo_epi16(m, m);  // each pixel's coverage in its four bytes
  const __m128i m_lo = _mm_unpacklo_epi8(m, zero), m_hi = _mm_unpackhi_epi8(m, zero);
  const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
  // The arguments run from the highest lane down, so the lanes in memory order are blue, green,
  // red and top, like a little-endian pixel's bytes.
  const __m128i ink16 = _mm_set_epi16(0, ink.r, ink.g, ink.b, 0, ink.r, ink.g, ink.b);
  auto times16 = [&](__m128i a, __m128i b) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  const __m128i lo = _mm_add_epi16(times16(ink16, m_lo), times16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, m_lo)));
  const __m128i hi = _mm_add_epi16(times16(ink16, m_hi), times16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, m_hi)));
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // The top lanes were mixed with an ink of 0, so their result is dropped and the top byte taken
  // from the old pixel.
  const __m128i mixed = _mm_or_si128(_mm_and_si128(d, top), _mm_andnot_si128(top, _mm_packus_epi16(lo, hi)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), mixed);
}
#endif

}  // namespace

// Floor, unlike a cast, also works left of the surface: -1.2 + 0.5 gives -1, where a cast would
// give 0.
PixelBox GlyphImages::place(const GlyphImage& glyph, double x, double y) {
  // The glyph's origin rounded half up, as cairo places glyphs on image surfaces.
  const int gx = static_cast<int>(std::floor(x + 0.5)) + glyph.left;
  const int gy = static_cast<int>(std::floor(y + 0.5)) + glyph.top;
  return {gx, gy, gx + glyph.width, gy + glyph.height};
}

// The clip must lie inside the surface, as nothing here checks the pixels' own size.
// RasterFrame::paint cuts it before use.
void GlyphImages::blend(const Pixels& pixels, const PixelBox& clip, const GlyphImage& glyph, const PixelBox& at,
                        Rgb ink) {
  const int gx = at.x0, gy = at.y0;
  const int x0 = std::max(gx, clip.x0), x1 = std::min(gx + glyph.width, clip.x1);
  const int y0 = std::max(gy, clip.y0), y1 = std::min(gy + glyph.height, clip.y1);
  if (x0 >= x1 || y0 >= y1) return;
  for (int row = y0; row < y1; ++row) {
    std::uint32_t* out = pixels.row(row);
    // Shifted back by gx, so that coverage and out take the same surface column as index.
    const std::uint8_t* coverage = glyph.alpha.data() + std::ptrdiff_t{row - gy} * glyph.width - gx;
    int col = x0;
#if defined(__SSE2__)
    // Groups of four stop before x1. Glyph widths are multiples of four, so pixels are left for
    // the loop below when the clip cuts the glyph: 10 columns make two groups and two single
    // pixels.
    for (; col + 4 <= x1; col += 4) over4(out + col, coverage + col, ink);
#endif
    for (; col < x1; ++col) {
      if (const std::uint32_t m = coverage[col]) out[col] = over(out[col], m, ink);
    }
  }
}

}  // namespace ornavel::figure
