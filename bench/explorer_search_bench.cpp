// The explorer's search as a keystroke meets it: one query over 5000 records
// (the shipped table's, picked at random), for the forms people type, against
// one pass that only compares every record's field 1 with the query.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "explorer/search.hpp"
#include "program/explorer_data.hpp"
#include "summary.hpp"
#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

const explorer::Table& records5000() {
  static const explorer::Table table = [] {
    MemoryFileSystem files;
    files.add("elements.csv", table_of_records(5000));
    testing::FakeConsole console;
    return read_explorer_table({}, files, console);
  }();
  return table;
}

// What every query typed one key at a time passes through.
const std::vector<std::string> kQueries = {"u",   "ur",   "uranium", "uranium-2", "uranium-238", "238U",
                                           "U238", "Z=92", "N=126",  "32si",      "cobalt-60",   "xyz"};

void bench_search(benchmark::State& state, std::size_t query) {
  const explorer::Search search(records5000());
  for (auto _ : state) {
    explorer::SearchResult result = search.find(kQueries[query]);
    benchmark::DoNotOptimize(result.matches.data());
  }
}

// The floor: every record's field 1 compared with the query once.
void bench_compare_names(benchmark::State& state, std::size_t query) {
  const explorer::Table& table = records5000();
  for (auto _ : state) {
    std::vector<std::size_t> matches;
    for (std::size_t id = 0; id < table.size(); ++id) {
      if (table[id].name == kQueries[query]) matches.push_back(id);
    }
    benchmark::DoNotOptimize(matches.data());
  }
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  if (records5000().size() != 5000) {
    std::fprintf(stderr, "the table did not read as 5000 records\n");
    return 1;
  }
  std::vector<Comparison> comparisons;
  for (std::size_t q = 0; q < kQueries.size(); ++q) {
    const std::string name = "search/" + kQueries[q];
    benchmark::RegisterBenchmark(name.c_str(), bench_search, q)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/compare_names").c_str(), bench_compare_names, q)->UseRealTime();
    comparisons.push_back(Comparison("search '" + kQueries[q] + "', 5000 records", name, name + "/compare_names",
                                     Unit::kMicrosecondsPerRun)
                              .below(1000.0));
  }
  return run_and_compare(argc, argv, "Explorer search, us per query (baseline: field 1 compared once a record)",
                         comparisons);
}
