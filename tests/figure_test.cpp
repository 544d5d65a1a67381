// The explorer's drawing, read back from the files it writes: cells at their
// places in their colours, labels from the cell sizes that show them, the
// selection, search and chain marks, the legend; the window's memory drawn
// exactly as the PNG file; SVG and PDF files that are what they say.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "figure/figure_file.hpp"
#include "figure/painter.hpp"
#include "figure/scene.hpp"
#include "support/process_threads.hpp"

namespace ornavel::explorer {
// Colours in failure messages as (r, g, b).
void PrintTo(const Rgb& c, std::ostream* out) { *out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')'; }
}  // namespace ornavel::explorer

namespace ornavel::figure {
namespace {

constexpr Rgb kBackground{16, 16, 20};
constexpr Rgb kRed{200, 30, 30}, kGreen{30, 160, 60}, kBlue{40, 60, 200}, kWhite{255, 255, 255};

// A decoded PNG file.
class Picture {
 public:
  explicit Picture(const std::vector<std::uint8_t>& png) {
    struct Reader {
      const std::vector<std::uint8_t>& bytes;
      std::size_t at = 0;
    } reader{png};
    surface_ = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, r->bytes.data() + r->at, length);
          r->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  Rgb at(int x, int y) const {
    const auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t p;
    std::memcpy(&p, row + 4 * x, 4);
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
  }
  // Pixels in [x0, x1) x [y0, y1) darker than half.
  int dark_pixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y).g < 128;
    return n;
  }

 private:
  cairo_surface_t* surface_;
};

Cell cell(int column, int row, Rgb fill, std::string name = "", std::string half_life = "") {
  Cell c;
  c.column = column;
  c.row = row;
  c.fill = fill;
  c.name = std::move(name);
  c.half_life = std::move(half_life);
  return c;
}

// A plot filling the scene but for a margin; the legend off.
Scene plain_scene(int width, int height, double cell, double x0, double y0) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  scene.background = kBackground;
  scene.grid = {cell, x0, y0};
  scene.plot = {10, 10, width - 20.0, height - 20.0};
  return scene;
}

// `count` labelled cells of many colours, `per_row` a grid row, as a chart's
// records lie: names of every shape, half-lives of several lengths.
void add_labelled_cells(Scene& scene, int count, int per_row) {
  const char* names[] = {"238U", "1H", "208Pb", "Og", "99Tc", "7Be", "60Co", "244Pu"};
  for (int i = 0; i < count; ++i) {
    const Rgb fill{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                   static_cast<std::uint8_t>(i * 5)};
    scene.cells.push_back(cell(i % per_row, i / per_row, fill, names[i % 8], std::to_string(i) + ".25 ms"));
  }
}

// How many pixels of two frames of one size differ in colour.
int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

std::vector<std::uint8_t> png_of(const Scene& scene) {
  Painter painter;
  std::string failure;
  std::vector<std::uint8_t> bytes = encode(Format::kPng, scene, painter, failure);
  EXPECT_FALSE(bytes.empty()) << failure;
  return bytes;
}

TEST(Figure, CellsSitAtTheirPlacesInTheirColoursInsideThePlotOnly) {
  Scene scene = plain_scene(240, 140, 20, 20, 20);
  scene.cells = {cell(0, 0, kRed), cell(1, 0, kGreen), cell(3, 2, kBlue), cell(10, 1, kWhite)};  // column 10 crosses the plot's edge
  Picture picture(png_of(scene));
  ASSERT_TRUE(picture.ok());
  ASSERT_EQ(picture.width(), 240);
  ASSERT_EQ(picture.height(), 140);
  struct Point {
    int x, y;
    Rgb expected;
    const char* what;
  };
  const Point points[] = {
      {30, 30, kRed, "centre of (0, 0)"},
      {50, 30, kGreen, "centre of (1, 0)"},
      {90, 70, kBlue, "centre of (3, 2)"},
      {40, 30, kBackground, "the gap between (0, 0) and (1, 0)"},
      {70, 30, kBackground, "a place without a record"},
      {235, 50, kBackground, "the part of (10, 1) in the margin beyond the plot"},
      {225, 50, kWhite, "the part of (10, 1) inside the plot"},
  };
  for (const Point& p : points) EXPECT_EQ(picture.at(p.x, p.y), p.expected) << p.what;
}

TEST(Figure, NamesFrom24PixelCellsAndHalfLivesFrom40) {
  struct Case {
    double cell;
    bool name, half_life;
  };
  for (const Case& c : {Case{23, false, false}, Case{24, true, false}, Case{39, true, false}, Case{40, true, true},
                        Case{48, true, true}}) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    Scene scene = plain_scene(120, 120, c.cell, 20, 20);
    scene.cells = {cell(0, 0, kWhite, "238U", "4.463e9 y")};
    Picture picture(png_of(scene));
    ASSERT_TRUE(picture.ok());
    const int top = 20, split = 20 + static_cast<int>(c.cell * 0.62), bottom = 20 + static_cast<int>(c.cell) - 1;
    // Black text on a white cell: dark pixels in the name's band, in the half-life's.
    EXPECT_EQ(picture.dark_pixels(21, top + 1, 19 + static_cast<int>(c.cell), split) > 0, c.name);
    EXPECT_EQ(picture.dark_pixels(21, split + 1, 19 + static_cast<int>(c.cell), bottom) > 0, c.half_life);
  }
}

TEST(Figure, LightTextOnDarkCells) {
  Scene scene = plain_scene(120, 120, 48, 20, 20);
  scene.cells = {cell(0, 0, Rgb{10, 10, 10}, "208Pb", "stable")};
  Picture picture(png_of(scene));
  int light = 0;
  for (int y = 21; y < 67; ++y)
    for (int x = 21; x < 67; ++x) light += picture.at(x, y).g > 128;
  EXPECT_GT(light, 20);
}

TEST(Figure, SelectionSearchAndChainMarks) {
  // Cells of 40: the marks' lines are 3.2 pixels wide.
  Scene scene = plain_scene(300, 200, 40, 20, 20);
  scene.background = Rgb{90, 90, 90};
  scene.cells = {cell(1, 1, kBlue), cell(4, 1, kBlue), cell(1, 3, kGreen)};
  scene.selected = 0;
  scene.cells[2].highlighted = true;
  scene.chain = {0, 1};
  Picture picture(png_of(scene));
  ASSERT_TRUE(picture.ok());
  // The selection: white 1.6 to 4.8 pixels outside the cell, black beyond.
  const int left = 20 + 40;
  EXPECT_EQ(picture.at(left - 4, 80), kWhite);
  EXPECT_EQ(picture.at(left - 6, 80), (Rgb{0, 0, 0}));
  // The search match: yellow just inside its cell, its own colour further in.
  EXPECT_EQ(picture.at(left + 1, 20 + 3 * 40 + 20), (Rgb{255, 214, 10}));
  EXPECT_EQ(picture.at(left + 10, 20 + 3 * 40 + 20), kGreen);
  // The chain's arrow runs between the two centres, red on a black edge.
  EXPECT_EQ(picture.at(130, 80), (Rgb{255, 59, 48}));
  EXPECT_EQ(picture.at(130, 80 - 3), (Rgb{0, 0, 0}));
  // Without marks the same places show the cells and the background.
  scene.selected.reset();
  scene.cells[2].highlighted = false;
  scene.chain.clear();
  Picture plain(png_of(scene));
  EXPECT_EQ(plain.at(left - 4, 80), scene.background);
  EXPECT_EQ(plain.at(left + 1, 20 + 3 * 40 + 20), kGreen);
  EXPECT_EQ(plain.at(130, 80), scene.background);
}

TEST(Figure, LegendSwatchesAndColourBar) {
  Scene scene = plain_scene(400, 300, 20, 20, 20);
  scene.plot = {50, 20, 200, 240};
  scene.legend_box = Box{270, 20, 120, 260};
  scene.legend.title = "decay mode";
  scene.legend.bar = explorer::ColourBar{{kBlue, kRed}, 0, 1, "log10 s", {{0, "low"}, {1, "high"}}};
  scene.legend.entries = {{kGreen, "stable", 3}, {kWhite, "unknown", 1}};
  Picture picture(png_of(scene));
  ASSERT_TRUE(picture.ok());
  // ui text 9 px: the title's line, then the bar from y = 36.2 over 16 lines, then the swatches.
  const double size = 9, top = 20 + size + size * 0.8, bottom = top + size * 16;
  const Rgb low = picture.at(272, static_cast<int>(bottom) - 1), high = picture.at(272, static_cast<int>(top) + 1);
  EXPECT_NEAR(low.b, kBlue.b, 8);
  EXPECT_NEAR(high.r, kRed.r, 8);
  const double first = bottom + size * 0.5 + size * 0.5;
  EXPECT_EQ(picture.at(274, static_cast<int>(first + size / 2)), kGreen);
  EXPECT_EQ(picture.at(274, static_cast<int>(first + size * 1.5 + size / 2)), kWhite);
}

TEST(Figure, TheWindowsMemoryHoldsTheFilesPixels) {
  // Cells, labels, the chain, the selection and the panel, twice: the second
  // frame with the painter's labels already shaped.
  constexpr int kWidth = 320, kHeight = 1100;
  Scene scene = plain_scene(kWidth, kHeight, 44, 15, 12);
  for (int row = 0; row < 24; ++row) {
    scene.cells.push_back(cell(row % 4, row, row % 2 ? kWhite : kRed, std::to_string(row) + "He", "1.5 ms"));
  }
  scene.selected = 5;
  scene.chain = {4, 5, 6, 12};
  scene.cells[6].highlighted = true;
  scene.panel_box = Box{200, 10, 110, 1000};
  scene.panel = {"238U: record 3128", "row 98, column 216"};
  Picture file(png_of(scene));
  ASSERT_TRUE(file.ok());
  std::vector<std::uint32_t> memory(kWidth * kHeight);
  Painter painter;
  for (int frame = 0; frame < 2; ++frame) {
    std::fill(memory.begin(), memory.end(), 0x123456u);
    ASSERT_TRUE(painter.paint(scene, memory.data(), kWidth * 4));
    int unequal = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t p = memory[y * kWidth + x];
        unequal += !(file.at(x, y) == Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                          static_cast<std::uint8_t>(p)});
      }
    EXPECT_EQ(unequal, 0) << "frame " << frame;
  }
}

// The scene drawn by cairo itself onto an image surface: recorded, then
// replayed, so that the painter sees no image surface and takes cairo's paths.
std::vector<std::uint32_t> drawn_by_cairo(Painter& painter, const Scene& scene) {
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr);
  cairo_t* cr = cairo_create(recording);
  painter.draw(cr, scene);
  cairo_destroy(cr);
  std::vector<std::uint32_t> memory(static_cast<std::size_t>(scene.width) * scene.height);
  cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(memory.data()),
                                                               CAIRO_FORMAT_RGB24, scene.width, scene.height,
                                                               scene.width * 4);
  cr = cairo_create(image);
  cairo_set_source_surface(cr, recording, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  cairo_surface_destroy(image);
  cairo_surface_destroy(recording);
  return memory;
}

TEST(Figure, TheWindowsMemoryHoldsWhatCairoDraws) {
  // Cells straight into memory and labels from glyph images, against cairo's
  // own fills and glyph runs. Without labels: the same pixels. With them: the
  // same but for a few of the labels' pixels, where two glyphs' edges meet
  // (cairo draws such a run through one mask of their summed coverage) or at
  // the ends of a run (cairo's bounds of a run can cut a glyph's faint edge).
  struct Case {
    double cell, x0, y0;
  };
  for (const Case& c : {Case{5.5, 13.25, 9.5}, Case{26, 15, 12}, Case{35.3, 14.6, 11.2}, Case{48, 9.5, 17.75}}) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    constexpr int kWidth = 420, kHeight = 360;
    Scene scene = plain_scene(kWidth, kHeight, c.cell, c.x0, c.y0);
    add_labelled_cells(scene, 120, 12);
    scene.cells.push_back(cell(13, 2, kWhite, "12C"));  // across the plot's right edge at most sizes
    scene.magic = {{true, 2, 3, 0, 11}, {false, 8, 4, 0, 9}};
    scene.selected = 14;
    scene.cells[30].highlighted = true;
    scene.chain = {14, 27};
    Scene unlabelled = scene;
    for (Cell& u : unlabelled.cells) u.name.clear(), u.half_life.clear();
    Painter painter;
    auto painted = [&](const Scene& s) {
      std::vector<std::uint32_t> memory(kWidth * kHeight, 0x123456u);
      EXPECT_TRUE(painter.paint(s, memory.data(), kWidth * 4));
      return memory;
    };
    const std::vector<std::uint32_t> plain = drawn_by_cairo(painter, unlabelled);
    EXPECT_EQ(differing(painted(unlabelled), plain), 0);
    const std::vector<std::uint32_t> labelled = drawn_by_cairo(painter, scene);
    const int label_pixels = differing(labelled, plain);
    if (c.cell >= 24) {
      EXPECT_GT(label_pixels, 2000);
    }
    EXPECT_LE(differing(painted(scene), labelled), label_pixels / 100);
  }
}

using ornavel::testing::threads_after_ends;
using ornavel::testing::threads_now;

TEST(Figure, ALargeFrameIsTheSameOnOneThreadAsOnSeveral) {
  // Frames of a million pixels and more are shared among the painter's
  // threads, a stretch of rows each; small ones, and a painter without
  // helpers, stay on the calling thread. Labels cross the stretches' edges at
  // these fractional origins, and two records share a place.
  struct Case {
    double cell, x0, y0;
  };
  const int before = threads_now();
  ASSERT_GT(before, 0);
  for (const Case& c : {Case{26, 15, 12}, Case{35.3, 14.6, 11.2}, Case{48, 9.5, 17.75}}) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    constexpr int kWidth = 1600, kHeight = 900;
    Scene scene = plain_scene(kWidth, kHeight, c.cell, c.x0, c.y0);
    add_labelled_cells(scene, 1800, 60);
    scene.cells.push_back(cell(3, 4, kWhite, "12C", "stable"));  // over record 243's place
    scene.magic = {{true, 2, 3, 0, 40}, {false, 8, 4, 0, 20}};
    scene.selected = 100;
    scene.cells[130].highlighted = true;
    scene.chain = {100, 161, 162};
    auto painted = [&](Painter& painter, const Scene& s) {
      std::vector<std::uint32_t> memory(kWidth * kHeight, 0x123456u);
      EXPECT_TRUE(painter.paint(s, memory.data(), kWidth * 4));
      return memory;
    };
    Painter alone(0), shared(3);
    const std::vector<std::uint32_t> one = painted(alone, scene);
    EXPECT_EQ(threads_after_ends(before), before) << "a painter without helpers made threads";
    const std::vector<std::uint32_t> several = painted(shared, scene);
    EXPECT_EQ(threads_after_ends(before + 3), before + 3) << "the large frame was painted without the pool";
    EXPECT_EQ(differing(one, several), 0);
    EXPECT_EQ(differing(painted(shared, scene), several), 0) << "the second frame, labels kept from the first";
    Scene unlabelled = scene;
    for (Cell& u : unlabelled.cells) u.name.clear(), u.half_life.clear();
    EXPECT_GT(differing(one, painted(alone, unlabelled)), 20000) << "the frame shows its labels";
    EXPECT_EQ(differing(painted(alone, unlabelled), painted(shared, unlabelled)), 0);
  }
  EXPECT_EQ(threads_after_ends(before), before) << "the painters' threads outlived them";
  // A small frame does not make them.
  Painter painter(3);
  Scene small = plain_scene(900, 600, 30, 10, 10);
  small.cells = {cell(0, 0, kWhite, "238U")};
  std::vector<std::uint32_t> memory(900 * 600);
  ASSERT_TRUE(painter.paint(small, memory.data(), 900 * 4));
  EXPECT_EQ(threads_now(), before);
}

TEST(Figure, VectorFilesAreWhatTheySay) {
  Scene scene = plain_scene(200, 150, 30, 20, 20);
  scene.cells = {cell(0, 0, kRed, "1H"), cell(1, 1, kGreen, "2H")};
  Painter painter;
  std::string failure;
  const std::vector<std::uint8_t> svg = encode(Format::kSvg, scene, painter, failure);
  const std::string svg_text(svg.begin(), svg.end());
  ASSERT_FALSE(svg.empty()) << failure;
  EXPECT_EQ(svg_text.rfind("<?xml", 0), 0u);
  // One SVG pixel a scene pixel, and the cells as paths, not a picture of them.
  EXPECT_NE(svg_text.find("width=\"200px\""), std::string::npos);
  EXPECT_NE(svg_text.find("height=\"150px\""), std::string::npos);
  EXPECT_EQ(svg_text.find("<image"), std::string::npos);
  EXPECT_NE(svg_text.find("rgb(78.431373%,11.764706%,11.764706%)"), std::string::npos) << "the red cell's fill";
  const std::vector<std::uint8_t> pdf = encode(Format::kPdf, scene, painter, failure);
  const std::string pdf_text(pdf.begin(), pdf.end());
  ASSERT_FALSE(pdf.empty()) << failure;
  EXPECT_EQ(pdf_text.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf_text.find("/MediaBox [ 0 0 200 150 ]"), std::string::npos);
  EXPECT_NE(pdf_text.find("%%EOF"), std::string::npos);
}

TEST(Figure, ASceneWithoutSizeGivesNoBytes) {
  Scene scene;
  Painter painter;
  std::string failure;
  EXPECT_TRUE(encode(Format::kPng, scene, painter, failure).empty());
  EXPECT_EQ(failure, "the figure has no size");
}

TEST(Figure, FormatsByTheNamesSuffix) {
  struct Case {
    const char* name;
    std::optional<Format> format;
  };
  for (const Case& c : {Case{"chart.svg", Format::kSvg}, Case{"out/CHART.PDF", Format::kPdf},
                        Case{"a.Png", Format::kPng}, Case{".svg", std::nullopt}, Case{"dir/.pdf", std::nullopt},
                        Case{"chart.svgz", std::nullopt}, Case{"chart.jpg", std::nullopt}, Case{"svg", std::nullopt}}) {
    EXPECT_EQ(format_of(c.name), c.format) << c.name;
  }
}

}  // namespace
}  // namespace ornavel::figure
