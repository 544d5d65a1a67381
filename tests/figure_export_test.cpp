// --export FIGURE --view NAME, read back from the file it writes: every place
// of a small table of nuclides in the colour its view gives the record the old
// picture shows there, the ground where there is none, the magic lines; SVG
// and PDF files; a file written whole or not at all.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "explorer/camera.hpp"
#include "explorer/colour_views.hpp"
#include "explorer/panel.hpp"
#include "figure/explorer_scene.hpp"
#include "figure/painter.hpp"
#include "figure/layout.hpp"
#include "figure/scene.hpp"
#include "platform/png/png_file.hpp"
#include "platform/posix/posix_files.hpp"
#include "program/explorer_data.hpp"
#include "program/figure_export.hpp"
#include "support/fake_devices.hpp"
#include "support/temp_directory.hpp"

namespace ornavel::explorer {
void PrintTo(const Rgb& c, std::ostream* out) { *out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')'; }
}  // namespace ornavel::explorer

namespace ornavel {
namespace {

using explorer::Rgb;

const std::string kFixture = std::string(ORNAVEL_FIXTURES) + "/figure_chart.csv";

class FigureExport : public testing::InTempDirectory {
 protected:
  int run(const std::string& picture, const std::string& view, int width = 300, int height = 200,
          const std::string& table = kFixture, const std::string& around = "") {
    RunRequest request;
    request.mode = RunRequest::Mode::kExport;
    request.table.path = table;
    request.picture = picture;
    request.view = view;
    request.figure_width = width;
    request.figure_height = height;
    request.around = around;
    PosixFileSystem files;
    PngPictureFiles pictures;
    console_ = testing::FakeConsole();
    return run_figure_export(request, files, console_, pictures);
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
  }
  testing::FakeConsole console_;
};

// The pixel of a PNG file, 0xRRGGBB.
Rgb pixel(cairo_surface_t* png, double x, double y) {
  const auto* row = cairo_image_surface_get_data(png) + static_cast<int>(y) * cairo_image_surface_get_stride(png);
  std::uint32_t p;
  std::memcpy(&p, row + 4 * static_cast<int>(x), 4);
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

TEST_F(FigureExport, EachPlaceInItsViewsColourTheGroundElsewhere) {
  PosixFileSystem files;
  testing::FakeConsole quiet;
  const explorer::Table table = read_explorer_table({kFixture}, files, quiet);
  ASSERT_EQ(table.size(), 13u);
  ASSERT_TRUE(table.axes().nuclides);
  const figure::Layout layout = figure::figure_layout(300, 200);
  const explorer::Camera camera(table, static_cast<int>(layout.plot.width), static_cast<int>(layout.plot.height));
  ASSERT_LT(camera.cell(), explorer::kNameFromCell) << "the places' colours must show without labels";
  // A point in the upper middle of a place, clear of its edges.
  auto at = [&](int row, int column) {
    const explorer::Point p = camera.to_window(column + 0.5, row + 0.3);
    return explorer::Point{layout.plot.x + p.x, layout.plot.y + p.y};
  };
  for (explorer::View view : {explorer::View::kOldGrey, explorer::View::kHalfLife, explorer::View::kDecayMode}) {
    const std::string name = std::string(explorer::view_name(view));
    SCOPED_TRACE(name);
    ASSERT_EQ(run("chart.png", name), 0) << (console_.errors.empty() ? "" : console_.errors[0]);
    EXPECT_TRUE(console_.errors.empty());
    cairo_surface_t* png = cairo_image_surface_create_from_png("chart.png");
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 300);
    EXPECT_EQ(cairo_image_surface_get_height(png), 200);
    const explorer::Colouring colouring = explorer::colour_records(table, view);
    // Records in table order: the later of two at a place is the one shown.
    for (std::size_t id = 0; id < table.size(); ++id) {
      const explorer::Record& r = table[id];
      const std::vector<std::size_t> there = table.at(r.row, r.column);
      if (there.back() != id) continue;
      const explorer::Point p = at(r.row, r.column);
      EXPECT_EQ(pixel(png, p.x, p.y), colouring.colours[id]) << r.name;
    }
    const explorer::Point empty = at(187, 70);  // Z = 3, N = 0: no record
    EXPECT_EQ(pixel(png, empty.x, empty.y), figure::Scene{}.background);
    if (view == explorer::View::kOldGrey) {
      // The old picture's white for stable records and its red for unknown
      // half-lives; the 9Li place shows the later, stable record.
      const explorer::Point h = at(189, 70), li9 = at(187, 76), n = at(190, 71);
      EXPECT_EQ(pixel(png, h.x, h.y), (Rgb{255, 255, 255}));
      EXPECT_EQ(pixel(png, li9.x, li9.y), (Rgb{255, 255, 255}));
      EXPECT_NE(pixel(png, n.x, n.y), (Rgb{255, 255, 255}));
    }
    // The Z = 2 magic line along the top of row 188, a cell before its first record.
    const explorer::Point before = camera.to_window(70.5, 188);
    EXPECT_NE(pixel(png, layout.plot.x + before.x, layout.plot.y + before.y), figure::Scene{}.background);
    cairo_surface_destroy(png);
  }
}

TEST_F(FigureExport, VectorFiguresAndTheirSize) {
  ASSERT_EQ(run("chart.svg", "decay", 640, 480), 0);
  const std::string svg = contents("chart.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"640px\" height=\"480px\""), std::string::npos);
  ASSERT_EQ(run("CHART.PDF", "half-life", 640, 480), 0);
  const std::string pdf = contents("CHART.PDF");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 640 480 ]"), std::string::npos);
}

TEST_F(FigureExport, WholeOrNotAtAll) {
  // An existing figure is replaced as one step.
  write_file("chart.svg", "old");
  ASSERT_EQ(run("chart.svg", "grey"), 0);
  EXPECT_NE(contents("chart.svg"), "old");
  // A directory that is not there: one line, no file.
  EXPECT_EQ(run("nowhere/chart.svg", "grey"), 1);
  ASSERT_EQ(console_.errors.size(), 1u);
  EXPECT_EQ(console_.errors[0],
            "ornavel: nowhere/chart.svg: cannot create a file beside it: No such file or directory");
  // A table that cannot be opened: the chart's own diagnostic, no file.
  EXPECT_EQ(run("none.png", "grey", 300, 200, "missing.csv"), 1);
  EXPECT_FALSE(console_.errors.empty());
  EXPECT_FALSE(exists("none.png"));
  EXPECT_EQ(std::system("ls -A | grep -v '^chart.svg$' | grep -q ."), 256) << "a temporary file was left";
}

TEST_F(FigureExport, AroundARecordAtTheClosestZoom) {
  // 300 x 200: the plot holds about 3 x 3 cells of 48 pixels, the record found
  // in the middle, outlined; its neighbours to the left and right in view.
  ASSERT_EQ(run("around.png", "grey", 300, 200, kFixture, "helium-4"), 0) << console_.errors.at(0);
  PosixFileSystem files;
  testing::FakeConsole quiet;
  const explorer::Table table = read_explorer_table({kFixture}, files, quiet);
  const figure::Layout layout = figure::figure_layout(300, 200);
  const explorer::Colouring colouring = explorer::colour_records(table, explorer::View::kOldGrey);
  cairo_surface_t* png = cairo_image_surface_create_from_png("around.png");
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const double cx = layout.plot.x + layout.plot.width / 2, cy = layout.plot.y + layout.plot.height / 2;
  const double cell = explorer::kMaxCell;
  const std::size_t he4 = table.at(188, 72).back(), he3 = table.at(188, 71).back(), he5 = table.at(188, 73).back();
  // Points in the upper corners of the cells, clear of the labels.
  EXPECT_EQ(pixel(png, cx - cell * 0.35, cy - cell * 0.4), colouring.colours[he4]);
  EXPECT_EQ(pixel(png, cx - cell * 1.35, cy - cell * 0.4), colouring.colours[he3]);
  EXPECT_EQ(pixel(png, cx + cell * 0.65, cy - cell * 0.4), colouring.colours[he5]);
  // The selection's white ring just outside 4He's left edge.
  EXPECT_EQ(pixel(png, cx - cell / 2 - 5, cy), (Rgb{255, 255, 255}));
  cairo_surface_destroy(png);

  EXPECT_EQ(run("none.png", "grey", 300, 200, kFixture, "uranium-238"), 1);
  EXPECT_EQ(console_.errors, std::vector<std::string>{"ornavel: no record matches 'uranium-238'"});
  EXPECT_FALSE(exists("none.png"));
}

// The window's frame: the same drawing with the selected record's panel.
TEST_F(FigureExport, TheWindowsFrameHasThePanel) {
  PosixFileSystem files;
  testing::FakeConsole quiet;
  const explorer::Table table = read_explorer_table({kFixture}, files, quiet);
  const figure::Layout layout = figure::window_layout(900, 560);
  ASSERT_TRUE(layout.panel.has_value());
  const explorer::Camera camera(table, static_cast<int>(layout.plot.width), static_cast<int>(layout.plot.height));
  figure::Marks marks;
  marks.selected = table.at(188, 72).back();  // 4He
  marks.panel = explorer::panel_text(table, *marks.selected);
  const figure::Scene scene = figure::explorer_scene(
      table, explorer::colour_records(table, explorer::View::kDecayMode), camera, layout, 900, 560, marks);
  ASSERT_FALSE(scene.panel.empty());
  EXPECT_EQ(scene.panel.front() + "\n", marks.panel.substr(0, marks.panel.find('\n') + 1));
  EXPECT_EQ(scene.panel.size(), static_cast<std::size_t>(std::count(marks.panel.begin(), marks.panel.end(), '\n')));
  std::vector<std::uint32_t> memory(900 * 560);
  figure::Painter painter;
  ASSERT_TRUE(painter.paint(scene, memory.data(), 900 * 4));
  // The panel's ground in its lower right corner, below its lines; the
  // frame's ground between the plot and the panel.
  const figure::Box& panel = *layout.panel;
  const std::uint32_t corner = memory[static_cast<int>(panel.y + panel.height - 3) * 900 +
                                      static_cast<int>(panel.x + panel.width - 3)];
  const Rgb ground = scene.background;
  EXPECT_NE(corner & 0xFFFFFF, (std::uint32_t{ground.r} << 16) | (ground.g << 8) | ground.b);
  const std::uint32_t between = memory[200 * 900 + static_cast<int>(panel.x - 3)];
  EXPECT_EQ(between & 0xFFFFFF, (std::uint32_t{ground.r} << 16) | (ground.g << 8) | ground.b);
  // Text in the panel: light pixels in its first line's band.
  int light = 0;
  for (int y = static_cast<int>(panel.y); y < static_cast<int>(panel.y + 30); ++y)
    for (int x = static_cast<int>(panel.x); x < static_cast<int>(panel.x + panel.width); ++x)
      light += (memory[y * 900 + x] >> 8 & 0xFF) > 160;
  EXPECT_GT(light, 20);
}

TEST_F(FigureExport, AReadingThatStoppedShowsWhatWasRead) {
  std::string bytes = contents(kFixture);
  bytes += "10Li,187,77,3,7,2.0,zs,\"N=100\",\"1-\",1975\r\n11Li,187,78";  // the table ends inside a record
  write_file("broken.csv", bytes);
  ASSERT_EQ(run("broken.png", "grey", 300, 200, "broken.csv"), 0);
  EXPECT_FALSE(console_.errors.empty()) << "the chart says why the reading stopped";
  // The complete records are there, in the colour of records not drawn.
  PosixFileSystem files;
  testing::FakeConsole quiet;
  const explorer::Table table = read_explorer_table({"broken.csv"}, files, quiet);
  ASSERT_EQ(table.size(), 14u);
  const Rgb not_drawn = explorer::colour_records(table, explorer::View::kOldGrey).colours[0];
  cairo_surface_t* png = cairo_image_surface_create_from_png("broken.png");
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  int cells = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) cells += pixel(png, x, y) == not_drawn;
  cairo_surface_destroy(png);
  EXPECT_GT(cells, 14 * 50);
}

}  // namespace
}  // namespace ornavel
