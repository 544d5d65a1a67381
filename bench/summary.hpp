#pragma once
// Runs the registered Google Benchmark cases and then prints, for each figure,
// its median, the median of its baseline from the same run, their ratio and
// whether the goal (if any) was met.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ornavel::bench {

enum class Unit {
  kMegabytesPerSecond,  // from SetBytesProcessed; 1 MB = 10^6 bytes
  kNanosecondsPerItem,  // from SetItemsProcessed
  kMicrosecondsPerRun,  // real time of one iteration
};

struct Comparison {
  Comparison(std::string label, std::string figure, std::string baseline, Unit unit)
      : label(std::move(label)), figure(std::move(figure)), baseline(std::move(baseline)), unit(unit) {}
  // Goals. The ratio is always our time / the baseline's time (below 1: faster).
  Comparison& ratio_at_most(double ratio) { max_ratio = ratio; return *this; }
  Comparison& at_least(double value) { min_value = value; return *this; }
  Comparison& below(double value) { max_value = value; return *this; }

  std::string label;     // what is measured, e.g. "TableReader, 64 MiB table"
  std::string figure;    // benchmark name of our code
  std::string baseline;  // benchmark name of the baseline, run on the same bytes
  Unit unit;
  std::optional<double> max_ratio;
  std::optional<double> min_value;
  std::optional<double> max_value;
};

// Runs every benchmark (five repetitions unless the command line says
// otherwise) and prints `title` and the comparisons. Returns the exit status:
// 1 when a benchmark failed or a figure is missing, else 0 (a missed goal is
// reported, not an error).
int run_and_compare(int argc, char** argv, const std::string& title,
                    const std::vector<Comparison>& comparisons);

}  // namespace ornavel::bench
