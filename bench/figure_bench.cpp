// The explorer's whole frame at 3840 x 2160 with 5,000 records, every cell
// labelled with its name, painted into the window's memory (with the
// painter's threads, and on the painting thread alone), against cairo filling
// the same 5,000 cells one rectangle at a time on the same surface.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "explorer/camera.hpp"
#include "explorer/colour_views.hpp"
#include "explorer/panel.hpp"
#include "figure/explorer_scene.hpp"
#include "figure/layout.hpp"
#include "figure/painter.hpp"
#include "program/explorer_data.hpp"
#include "summary.hpp"
#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

constexpr int kWidth = 3840, kHeight = 2160, kColumns = 100, kRows = 50;

const char* const kSymbols[] = {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si",
                                "P", "S", "Cl", "Ar", "K", "Ca", "Sn", "Pb", "U", "Pu", "Cf", "Og"};

figure::Rgb colour_of(int i) {
  const auto v = static_cast<std::uint8_t>(i * 37);
  return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2 + 64)};
}

// 5,000 records on a 100 x 50 block, as a table of nuclides with magic
// numbers: names like "238U", half-lives like "4.5 ms", 256 colours, a colour
// bar and legend entries; a selection, a chain and search matches.
figure::Scene frame_scene(double cell) {
  const figure::Layout layout = figure::figure_layout(kWidth, kHeight);
  figure::Scene scene;
  scene.width = kWidth;
  scene.height = kHeight;
  scene.plot = layout.plot;
  scene.legend_box = layout.legend;
  scene.grid = {cell, layout.plot.x, layout.plot.y};
  scene.axes = {"Z", "N", true, kRows + 1, 0};
  for (int m : {2, 8, 20, 28}) {
    scene.magic.push_back({true, m, kRows + 1 - m, 0, kColumns - 1});
    scene.magic.push_back({false, m, m, 0, kRows - 1});
  }
  for (int i = 0; i < kColumns * kRows; ++i) {
    figure::Cell c;
    c.column = i % kColumns;
    c.row = i / kColumns;
    c.fill = colour_of(i);
    c.name = std::to_string(2 * (kRows - c.row) + c.column + 1) + kSymbols[i % std::size(kSymbols)];
    c.half_life = std::to_string(i % 997) + ".5 ms";
    c.highlighted = c.row == 20;
    scene.cells.push_back(std::move(c));
  }
  scene.selected = 2550;
  scene.chain = {2550, 2450, 2350, 2351, 2251};
  scene.legend.title = "half-life";
  explorer::ColourBar bar;
  for (int i = 0; i < 16; ++i) bar.stops.push_back(colour_of(i * 16));
  bar.ticks = {{0, "1 ns"}, {0.5, "1 s"}, {1, "1 Gy"}};
  scene.legend.bar = bar;
  scene.legend.entries = {{{255, 255, 255}, "stable", 1}, {{255, 0, 0}, "unknown", 1}};
  return scene;
}

struct Memory {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kHeight);
};

// `helpers`: the painter's threads besides this one (the default, or none).
void bench_frame(benchmark::State& state, double cell, int helpers) {
  const figure::Scene scene = frame_scene(cell);
  Memory memory;
  figure::Painter painter(helpers);  // as the window keeps it from frame to frame
  for (auto _ : state) {
    if (!painter.paint(scene, memory.pixels.data(), kWidth * 4)) state.SkipWithError("cairo refused");
    benchmark::DoNotOptimize(memory.pixels.data());
  }
}

// The floor: the background and the 5,000 cells' squares, one fill each.
void bench_rectangles(benchmark::State& state, double cell) {
  const figure::Scene scene = frame_scene(cell);
  Memory memory;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(memory.pixels.data()), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.06, 0.06, 0.08);
    cairo_paint(cr);
    for (const figure::Cell& c : scene.cells) {
      cairo_set_source_rgb(cr, c.fill.r / 255.0, c.fill.g / 255.0, c.fill.b / 255.0);
      cairo_rectangle(cr, scene.grid.x0 + c.column * cell + 1, scene.grid.y0 + c.row * cell + 1, cell - 2, cell - 2);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    benchmark::DoNotOptimize(memory.pixels.data());
  }
}

// What the window does for a frame: the scene of a 5,000-record table (the
// shipped records, drawn at random) in the decay-mode view with a selection and
// its panel, at cells of 30 pixels around the chart's middle, then the drawing.
void bench_explorer_frame(benchmark::State& state) {
  MemoryFileSystem files;
  files.add("elements.csv", table_of_records(5000));
  testing::FakeConsole console;
  const explorer::Table table = read_explorer_table({}, files, console);
  const figure::Layout layout = figure::window_layout(kWidth, kHeight);
  explorer::Camera camera(table, static_cast<int>(layout.plot.width), static_cast<int>(layout.plot.height));
  camera.zoom_to(30, {layout.plot.width / 2, layout.plot.height / 2});
  const explorer::Colouring colouring = explorer::colour_records(table, explorer::View::kDecayMode);
  figure::Marks marks;
  marks.selected = table.size() / 2;
  marks.panel = explorer::panel_text(table, *marks.selected);
  Memory memory;
  figure::Painter painter;
  std::size_t cells = 0;
  for (auto _ : state) {
    const figure::Scene scene = figure::explorer_scene(table, colouring, camera, layout, kWidth, kHeight, marks);
    if (!painter.paint(scene, memory.pixels.data(), kWidth * 4)) state.SkipWithError("cairo refused");
    cells = scene.cells.size();
    benchmark::DoNotOptimize(memory.pixels.data());
  }
  state.counters["places"] = static_cast<double>(cells);
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  // Names on: every one of the 5,000 cells in view, as large as the plot allows.
  const double names = std::min(ornavel::figure::figure_layout(kWidth, kHeight).plot.width / kColumns,
                                ornavel::figure::figure_layout(kWidth, kHeight).plot.height / kRows);
  std::printf("frame: %dx%d, %d records in view, cells of %.1f px (names from 24, half-lives from 40)\n", kWidth,
              kHeight, kColumns * kRows, names);
  const int helpers = ornavel::figure::Painter::default_helpers();
  std::printf("painter: %d threads besides the painting one (one-thread: none)\n", helpers);
  benchmark::RegisterBenchmark("figure/frame/names", bench_frame, names, helpers)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("figure/frame/names/one-thread", bench_frame, names, 0)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("figure/rectangles/names", bench_rectangles, names)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  // Names and half-lives: cells of 48, the closest zoom, fewer of them in view.
  benchmark::RegisterBenchmark("figure/frame/half-lives", bench_frame, 48.0, helpers)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("figure/frame/half-lives/one-thread", bench_frame, 48.0, 0)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("figure/rectangles/half-lives", bench_rectangles, 48.0)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("figure/explorer/scene-and-frame", bench_explorer_frame)
      ->UseRealTime()->Unit(benchmark::kMicrosecond);
  return run_and_compare(argc, argv, "Explorer frame, 3840x2160, 5,000 records, microseconds",
                         {
                             Comparison("whole frame, names on", "figure/frame/names", "figure/rectangles/names",
                                        Unit::kMicrosecondsPerRun)
                                 .below(4000),
                             Comparison("whole frame, cells of 48, names and half-lives", "figure/frame/half-lives",
                                        "figure/rectangles/half-lives", Unit::kMicrosecondsPerRun)
                                 .below(4000),
                             Comparison("the same frames on the painting thread alone: names",
                                        "figure/frame/names/one-thread", "figure/rectangles/names",
                                        Unit::kMicrosecondsPerRun),
                             Comparison("the same frames on the painting thread alone: half-lives",
                                        "figure/frame/half-lives/one-thread", "figure/rectangles/half-lives",
                                        Unit::kMicrosecondsPerRun),
                             Comparison("5000-record table: scene, panel and frame, cells of 30",
                                        "figure/explorer/scene-and-frame", "figure/rectangles/names",
                                        Unit::kMicrosecondsPerRun)
                                 .below(4000),
                         });
}
