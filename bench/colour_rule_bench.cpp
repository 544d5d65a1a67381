// The colour rule per record over the shipped table's durations and unit
// codes, against std::log10 in double on the same durations (and, to show
// where the time goes, the long double logarithm that the rule is built on).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "chart/colour_rule.hpp"
#include "chart/record_store.hpp"
#include "chart/table_reader.hpp"
#include "summary.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

struct Durations {
  std::vector<float> values;
  std::vector<UnitCode> folded;
};

// The shipped table's records as the plot loop takes them.
Durations shipped_durations() {
  BufferFile file(shipped_table());
  TableReader reader(file);
  auto store = std::make_unique<RecordStore>();
  reader.read_header();
  std::int64_t k = 0;
  while (!reader.at_end()) reader.read_record(*store, ++k);
  Durations d;
  for (std::int64_t i = 1; i <= k; ++i) {
    d.values.push_back(store->duration[i]);
    d.folded.push_back(fold_unit_code(store->unit[i]));
  }
  return d;
}

void bench_colour_rule(benchmark::State& state, const Durations* d) {
  RunControl control;
  control.arm(TrapState::kNextStep);
  const float ln10 = ln10_constant();
  const StepId where{0, 14, 5};
  for (auto _ : state) {
    float sum = 0;
    for (std::size_t i = 0; i < d->values.size(); ++i) {
      sum += colour_rule(d->values[i], d->folded[i], ln10, control, where);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d->values.size()));
}

void bench_log10(benchmark::State& state, const Durations* d) {
  for (auto _ : state) {
    double sum = 0;
    for (float value : d->values) sum += std::log10(static_cast<double>(value));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d->values.size()));
}

// The extended-precision logarithm alone, which the rule needs: where its time goes.
void bench_logl(benchmark::State& state, const Durations* d) {
  for (auto _ : state) {
    long double sum = 0;
    for (float value : d->values) sum += std::log(static_cast<long double>(value));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d->values.size()));
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  static const Durations shipped = shipped_durations();
  std::printf("shipped table: %zu records\n", shipped.values.size());
  benchmark::RegisterBenchmark("colour/shipped/colour_rule", bench_colour_rule, &shipped)->UseRealTime();
  benchmark::RegisterBenchmark("colour/shipped/log10", bench_log10, &shipped)->UseRealTime();
  benchmark::RegisterBenchmark("colour/shipped/logl", bench_logl, &shipped)->UseRealTime();
  return run_and_compare(argc, argv, "Colour rule, ns per record",
                         {
                             Comparison("colour rule, shipped table", "colour/shipped/colour_rule",
                                        "colour/shipped/log10", Unit::kNanosecondsPerItem),
                             Comparison("colour rule, shipped table", "colour/shipped/colour_rule",
                                        "colour/shipped/logl", Unit::kNanosecondsPerItem),
                         });
}
