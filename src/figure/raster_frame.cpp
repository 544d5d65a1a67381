/*
 * Paints a frame into memory by cutting it into stretches of rows that can be done in any order.
 * After start, callers fill the parts; paint joins them in part order, has cut_rows turn the
 * squares into runs of equal rows and sort_labels list the labels for each stretch, then runs
 * paint_stretch on each. Both lists are finished before the first stretch begins, so threads share
 * them for reading and write to separate rows. draw_in_bands divides cairo's own drawing in a
 * similar way, with a surface for each band over the same memory.
 */
#include "figure/raster_frame.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace ornavel::figure {

namespace {

// Rows a stretch: 32 rows of a 3840-pixel surface are 480 KiB, which stay in
// a core's cache while the stretch's glyphs are blended over them.
constexpr int kStretchRows = 32;

}  // namespace

// Parts that remain keep their vectors' storage from frame to frame. The resize may move them, so
// references from part() must be taken after this call.
void RasterFrame::start(std::size_t parts) {
  parts_.resize(parts);
  for (Part& p : parts_) p.clear();
}

void RasterFrame::Part::clear() {
  squares_.clear();
  labels_.clear();
}

void RasterFrame::Part::add_label(const LabelGlyph* glyphs, std::size_t count, double x, double y, Rgb ink,
                                  double top, double bottom) {
  // A row more each way: placing rounds each glyph's origin to a whole pixel.
  labels_.push_back({glyphs, count, x, y, ink, static_cast<int>(std::floor(y + top)) - 1,
                     static_cast<int>(std::ceil(y + bottom)) + 1});
}

void RasterFrame::cut_rows(int height) {
  // A square from -5 to 10 becomes 0 to 10. One wholly outside ends with equal rows and is passed
  // over below.
  for (Square& s : squares_) {
    s.box.y0 = std::clamp(s.box.y0, 0, height);
    s.box.y1 = std::clamp(s.box.y1, s.box.y0, height);
  }
  // Bands top to bottom; a band's squares share their rows, as a grid row's do.
  std::stable_sort(squares_.begin(), squares_.end(), [](const Square& a, const Square& b) {
    // Equal rows compare as equal, and the stable sort then keeps the order of adding, on which
    // overlaps within a band depend.
    return a.box.y0 != b.box.y0 ? a.box.y0 < b.box.y0 : a.box.y1 < b.box.y1;
  });
  bands_.clear();
  // With 0 and the height among the edges, rows without squares get runs too and receive the
  // ground.
  std::vector<int> edges{0, height};
  for (std::size_t i = 0; i < squares_.size();) {
    std::size_t end = i;
    while (end < squares_.size() && squares_[end].box.y0 == squares_[i].box.y0 &&
           squares_[end].box.y1 == squares_[i].box.y1) {
      ++end;
    }
    if (squares_[i].box.y0 < squares_[i].box.y1) {
      bands_.push_back({squares_[i].box.y0, squares_[i].box.y1, i, end});
      edges.push_back(squares_[i].box.y0);
      edges.push_back(squares_[i].box.y1);
    }
    i = end;
  }
  // Bands 10 to 30 and 20 to 40 in a height of 100 give the edges 0, 10, 20, 30, 40 and 100, and
  // so five runs, of which 20 to 30 has both bands.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Between two edges the same bands cover every row; bands overlap only
  // when squares of different sizes meet, so `covering` is mostly one band.
  runs_.clear();
  covers_.clear();
  std::vector<std::size_t> covering;
  std::size_t next = 0;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const int top = edges[e];
    // Bands are sorted by their top, so one pass with next is enough. Erasing keeps the order of
    // those left, and the later band is painted over the earlier one.
    std::erase_if(covering, [&](std::size_t b) { return bands_[b].bottom <= top; });
    for (; next < bands_.size() && bands_[next].top <= top; ++next) covering.push_back(next);
    runs_.push_back({top, edges[e + 1], covers_.size(), covering.size()});
    covers_.insert(covers_.end(), covering.begin(), covering.end());
  }
}

// A counting sort: how many labels reach each stretch, where each stretch's list begins, then the
// lists themselves. The clip must already be inside the surface, or a stretch index could fall
// outside reach_.
void RasterFrame::sort_labels(const PixelBox& clip, int stretches) {
  reach_.assign(static_cast<std::size_t>(stretches) + 1, 0);
  auto each_stretch = [&](const Label& l, auto&& visit) {
    const int y0 = std::max(l.top, clip.y0), y1 = std::min(l.bottom, clip.y1);
    // Rows 30 to 70 touch the stretches 0 to 69 / 32 = 2. A label outside the clip has y0 >= y1
    // and visits none.
    for (int s = y0 / kStretchRows; y0 < y1 && s <= (y1 - 1) / kStretchRows; ++s) visit(static_cast<std::size_t>(s));
  };
  // Counted one place further on, so that the sums become starting points: counts of 2, 0 and 3
  // give 0, 2, 2 and 5.
  for (const Label& l : labels_) each_stretch(l, [&](std::size_t s) { ++reach_[s + 1]; });
  for (std::size_t s = 1; s < reach_.size(); ++s) reach_[s] += reach_[s - 1];
  label_of_.resize(reach_.back());
  std::vector<std::size_t> at(reach_.begin(), reach_.end() - 1);
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    // Labels are taken in order, so each stretch lists them as they were added and blends
    // overlapping ones alike. A label that crosses a border is listed on both sides.
    each_stretch(labels_[i], [&](std::size_t s) { label_of_[at[s]++] = static_cast<std::uint32_t>(i); });
  }
}

void RasterFrame::paint_stretch(const Pixels& pixels, std::uint32_t ground, const PixelBox& clip,
                                int stretch) const {
  const int first = stretch * kStretchRows, last = std::min(pixels.height, first + kStretchRows);
  const std::size_t bytes = static_cast<std::size_t>(pixels.width) * sizeof(std::uint32_t);
  // Runs follow each other without gaps from row 0, so a binary search finds the first that
  // reaches this stretch.
  auto run = std::partition_point(runs_.begin(), runs_.end(), [&](const RowRun& r) { return r.bottom <= first; });
  for (; run != runs_.end() && run->top < last; ++run) {
    // The run's first row in this stretch, then copies of it.
    const int top = std::max(run->top, first), bottom = std::min(run->bottom, last);
    std::uint32_t* line = pixels.row(top);
    std::fill_n(line, pixels.width, ground);
    for (std::size_t c = run->first; c < run->first + run->count; ++c) {
      const Band& band = bands_[covers_[c]];
      for (std::size_t k = band.begin; k < band.end; ++k) {
        // Columns are cut here, as cut_rows limits rows alone.
        const int x0 = std::max(squares_[k].box.x0, 0), x1 = std::min(squares_[k].box.x1, pixels.width);
        if (x0 < x1) std::fill(line + x0, line + x1, squares_[k].pixel);
      }
    }
    for (int row = top + 1; row < bottom; ++row) std::memcpy(pixels.row(row), line, bytes);
  }
  // Glyphs wait until all runs are laid down, because a row copied with glyphs on it would repeat
  // them below. The box keeps them inside this stretch's rows, where no other thread writes.
  const PixelBox rows{clip.x0, std::max(clip.y0, first), clip.x1, std::min(clip.y1, last)};
  for (std::size_t i = reach_[stretch]; i < reach_[stretch + 1]; ++i) {
    const Label& label = labels_[label_of_[i]];
    for (const LabelGlyph* g = label.glyphs; g != label.glyphs + label.count; ++g) {
      GlyphImages::blend(pixels, rows, *g->image, GlyphImages::place(*g->image, label.x + g->dx, label.y + g->dy),
                         label.ink);
    }
  }
}

void RasterFrame::paint(const Pixels& pixels, std::uint32_t ground, const PixelBox& clip, WorkerPool* pool) {
  if (pixels.width <= 0 || pixels.height <= 0) return;
  // blend trusts its clip, so the caller's is first cut to the surface.
  const PixelBox inside{std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, pixels.width),
                        std::min(clip.y1, pixels.height)};
  const int stretches = (pixels.height + kStretchRows - 1) / kStretchRows;
  squares_.clear();
  labels_.clear();
  for (const Part& p : parts_) {
    squares_.insert(squares_.end(), p.squares_.begin(), p.squares_.end());
    labels_.insert(labels_.end(), p.labels_.begin(), p.labels_.end());
  }
  cut_rows(pixels.height);
  sort_labels(inside, stretches);
  // The lambda refers to locals of this call, so the pool must be done with every item before
  // paint returns.
  auto stretch = [&](std::size_t s) { paint_stretch(pixels, ground, inside, static_cast<int>(s)); };
  if (pool) {
    pool->run(static_cast<std::size_t>(stretches), stretch);
  } else {
    for (int s = 0; s < stretches; ++s) stretch(static_cast<std::size_t>(s));
  }
}

bool draw_in_bands(const Pixels& pixels, WorkerPool* pool, const std::function<void(cairo_t*)>& band,
                   const std::function<void()>& beside) {
  // A band for each thread: each band costs a context and the paths again.
  const int bands = pool ? pool->workers() + 1 : 1;
  // Rounded up, so the last bands may be shorter or have no rows: 5 rows in 4 bands give 2, 2, 1
  // and none.
  const int band_rows = (pixels.height + bands - 1) / bands;
  std::atomic<bool> refused{false};
  auto item = [&](std::size_t b) {
    // The item after the last band stands for beside(), which lets the pool run it alongside the
    // bands.
    if (b == static_cast<std::size_t>(bands)) return beside();
    const int top = static_cast<int>(b) * band_rows, rows = std::min(band_rows, pixels.height - top);
    if (rows <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.row(top)),
                                                                   pixels.format, pixels.width, rows, pixels.stride);
    // Moves the surface's row `top` to the band's row 0, so band() can use whole-surface
    // coordinates while cairo cuts off what lies outside.
    cairo_surface_set_device_offset(surface, 0, -top);
    cairo_t* cr = cairo_create(surface);
    band(cr);
    cairo_surface_flush(surface);
    // Cairo keeps the first error in the context or surface, so one look after drawing is enough,
    // but it must come before they are destroyed. The flag is atomic because several bands may set
    // it at once.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      refused.store(true);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  };
  const auto items = static_cast<std::size_t>(bands) + 1;
  if (pool) {
    pool->run(items, item);
  } else {
    for (std::size_t b = 0; b < items; ++b) item(b);
  }
  return !refused.load();
}

}  // namespace ornavel::figure
