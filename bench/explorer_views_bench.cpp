// What a key in the explorer recomputes for 5000 records (the shipped table's,
// picked at random): a colour view with its legend (']'), a move (W/A/S/D),
// the panel's text; and the explorer's table made once after the run. Each
// beside a plain pass over the same records: copying their old colours.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "explorer/colour_views.hpp"
#include "explorer/navigation.hpp"
#include "explorer/panel.hpp"
#include "program/chart_records.hpp"
#include "program/explorer_data.hpp"
#include "program/headless.hpp"
#include "screen/chart_screen.hpp"
#include "summary.hpp"
#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

// The text is generated once and kept, so the table records5000 parses and the one bench_table
// runs through the chart hold the same records.
const std::string& table_bytes() {
  static const std::string bytes = table_of_records(5000);
  return bytes;
}

// Parses the text on the first call and returns the same table afterwards. main makes that first
// call in its size check, so the parsing falls outside the timing loops.
const explorer::Table& records5000() {
  static const explorer::Table table = [] {
    MemoryFileSystem files;
    files.add("elements.csv", table_bytes());
    testing::FakeConsole console;
    return read_explorer_table({}, files, console);
  }();
  return table;
}

void bench_view(benchmark::State& state, explorer::View view) {
  for (auto _ : state) {
    explorer::Colouring c = explorer::colour_records(records5000(), view);
    benchmark::DoNotOptimize(c.colours.data());
  }
}

// Each search starts from where the last one arrived, so the time is averaged over many starting
// records and four directions.
void bench_moves(benchmark::State& state) {
  const explorer::Table& table = records5000();
  std::size_t at = table.size() / 2;
  const explorer::Direction ways[] = {explorer::Direction::kUp, explorer::Direction::kRight,
                                      explorer::Direction::kDown, explorer::Direction::kLeft};
  std::size_t i = 0;
  for (auto _ : state) {
    // When a search finds no record, at keeps its value; i advances either way, so the next
    // iteration tries another direction. i = 0, 1, 2, 3, 4 gives up, right, down, left, up.
    if (const auto to = explorer::nearest_in_direction(table, at, ways[i++ % 4])) at = *to;
    benchmark::DoNotOptimize(at);
  }
}

void bench_panel(benchmark::State& state) {
  const explorer::Table& table = records5000();
  std::size_t id = 0;
  for (auto _ : state) {
    std::string text = explorer::panel_text(table, id);
    // Takes the records in turn and wraps after the last: (4999 + 1) % 5000 is 0. The modulo needs
    // a table that isn't empty, which main checks first.
    id = (id + 1) % table.size();
    benchmark::DoNotOptimize(text.data());
  }
}

// The explorer's table from a finished run's records: the chart's reading is
// not in it.
void bench_table(benchmark::State& state) {
  MemoryFileSystem files;
  files.add("elements.csv", table_bytes());
  auto screen = std::make_unique<ChartScreen>();
  auto records = std::make_unique<ChartRecords>(*screen);
  std::array<Rgb6, 256> palette{};
  HeadlessDisplay display;
  // This callback is the one place that fills palette; until it runs, the array holds zeros. It
  // captures by reference, so palette and screen have to be declared before the keyboard and
  // outlive it.
  PromptKeyboard keyboard([&] { palette = screen->palette(); });
  testing::FakeConsole console;
  Devices devices{*screen, display, keyboard, console, files};
  // The chart runs once, ahead of the loop, to fill records; the loop then times explorer_table
  // alone.
  run_chart(devices, {}, nullptr, records.get());
  for (auto _ : state) {
    explorer::Table table = explorer_table(*records, palette);
    if (table.size() != 5000) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      state.SkipWithError("the table did not read as 5000 records");
      break;
    }
    benchmark::DoNotOptimize(&table);
  }
}

// The floor: every record's old colour copied once.
void bench_copy_colours(benchmark::State& state) {
  const explorer::Table& table = records5000();
  for (auto _ : state) {
    std::vector<explorer::Rgb> colours;
    // With the space reserved, an iteration costs one allocation and one pass, without regrowth
    // blurring the baseline.
    colours.reserve(table.size());
    for (const explorer::Record& r : table.records()) colours.push_back(r.old_rgb);
    benchmark::DoNotOptimize(colours.data());
  }
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  using ornavel::explorer::View;
  if (records5000().size() != 5000) return 1;
  std::vector<Comparison> comparisons;
  // Registered once, as the baseline that all the comparisons below refer to by this name; a
  // changed name has to change there too.
  benchmark::RegisterBenchmark("views/copy_colours", bench_copy_colours)->UseRealTime();
  for (View view : {View::kOldGrey, View::kHalfLife, View::kDecayMode, View::kDiscovery}) {
    const std::string name = "views/" + std::string(ornavel::explorer::view_name(view));
    benchmark::RegisterBenchmark(name.c_str(), bench_view, view)->UseRealTime();
    comparisons.push_back(Comparison("colour view " + std::string(ornavel::explorer::view_name(view)) +
                                         ", 5000 records",
                                     name, "views/copy_colours", Unit::kMicrosecondsPerRun)
                              .below(1000.0));
  }
  benchmark::RegisterBenchmark("moves/nearest_in_direction", bench_moves)->UseRealTime();
  comparisons.push_back(Comparison("a W/A/S/D move, 5000 records", "moves/nearest_in_direction", "views/copy_colours",
                                   Unit::kMicrosecondsPerRun)
                            .below(1000.0));
  benchmark::RegisterBenchmark("panel/panel_text", bench_panel)->UseRealTime();
  comparisons.push_back(
      Comparison("the panel's text", "panel/panel_text", "views/copy_colours", Unit::kMicrosecondsPerRun).below(1000.0));
  benchmark::RegisterBenchmark("table/explorer_table", bench_table)->UseRealTime();
  // Unlike the comparisons for views, moves and the panel, this one sets no limit with below().
  comparisons.push_back(Comparison("the explorer's table from the run, 5000 records", "table/explorer_table",
                                   "views/copy_colours", Unit::kMicrosecondsPerRun));
  return run_and_compare(argc, argv, "Explorer keys, us per key (baseline: old colours copied once a record)",
                         comparisons);
}
