/*
 * Runs the registered benchmarks through a reporter that prints them as usual and also keeps the
 * successful repetitions under the benchmark's name. Once the run is over, the comparisons look up
 * figure and baseline by that name, turn the kept repetitions into medians in the comparison's
 * unit, and form a ratio in which smaller means faster. Goals are then checked against the median
 * or the ratio and counted. The lookups need the finished reporter, so the run has to come first,
 * and a name that matches no benchmark shows up as "not measured".
 */
#include "summary.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ornavel::bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Takes its own copy, since sorting must not reorder the caller's data. An even count averages the
// two middle values, so 1, 2, 3, 4 gives 2.5. The list must not be empty: n / 2 - 1 would wrap
// around.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The console output as usual (only the aggregates when there are
// repetitions), and every repetition kept for the medians.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      const bool repetition = run.run_type == Run::RT_Iteration;
      // Keyed by the bare function name, without suffixes such as "/real_time" that UseRealTime
      // adds to the printed name, so comparisons can use the name as registered.
      if (repetition && !run.error_occurred) samples_[run.run_name.function_name].push_back(run);
      // With repetitions the aggregates say it all.
      if (!repetition || run.repetitions <= 1 || run.error_occurred) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  bool failed() const { return failed_; }

  // The median of `unit` over the repetitions of `name`; nothing if it did not run.
  std::optional<double> value(const std::string& name, Unit unit) const {
    // Failed repetitions were not stored, so a benchmark whose repetitions all failed is absent
    // here just like one filtered out.
    const auto found = samples_.find(name);
    if (found == samples_.end() || found->second.empty()) return std::nullopt;
    std::vector<double> values;
    for (const Run& run : found->second) {
      switch (unit) {
        case Unit::kMegabytesPerSecond:
          values.push_back(counter(run, "bytes_per_second") / 1e6);
          break;
        case Unit::kNanosecondsPerItem:
          values.push_back(1e9 / counter(run, "items_per_second"));
          break;
        case Unit::kMicrosecondsPerRun:
          // The accumulated time is in seconds over all iterations of the repetition: 0.5 s over
          // 1000 iterations gives 500 us.
          values.push_back(run.real_accumulated_time / static_cast<double>(run.iterations) * 1e6);
          break;
      }
    }
    return median(values);
  }

 private:
  static double counter(const Run& run, const char* name) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : found->second.value;
  }

  std::map<std::string, std::vector<Run>> samples_;
  bool failed_ = false;
};

const char* unit_text(Unit unit) {
  switch (unit) {
    case Unit::kMegabytesPerSecond: return "MB/s";
    case Unit::kNanosecondsPerItem: return "ns";
    case Unit::kMicrosecondsPerRun: return "us";
  }
  return "";
}

// Our time / the baseline's time.
double time_ratio(Unit unit, double figure, double baseline) {
  // Throughput falls as time grows, so its quotient is turned round: 2000 MB/s against 1000 MB/s
  // gives 0.5, as does 5 ns against 10 ns.
  return unit == Unit::kMegabytesPerSecond ? baseline / figure : figure / baseline;
}

// Sets `missed` but does not clear it, so the caller starts it at false. One missed goal out of
// several marks the whole comparison as missed.
std::string goal_text(const Comparison& c, double value, double ratio, bool& missed) {
  std::string text;
  auto add = [&](bool met, const std::string& what) {
    if (!text.empty()) text += ", ";
    text += what + (met ? " met" : " MISSED");
    missed = missed || !met;
  };
  char what[64];
  if (c.min_value) {
    std::snprintf(what, sizeof what, ">= %g %s", *c.min_value, unit_text(c.unit));
    add(value >= *c.min_value, what);
  }
  if (c.max_value) {
    std::snprintf(what, sizeof what, "< %g %s", *c.max_value, unit_text(c.unit));
    add(value < *c.max_value, what);
  }
  if (c.max_ratio) {
    std::snprintf(what, sizeof what, "ratio <= %g", *c.max_ratio);
    add(ratio <= *c.max_ratio, what);
  }
  return text.empty() ? "-" : text;
}

}  // namespace

int run_and_compare(int argc, char** argv, const std::string& title,
                    const std::vector<Comparison>& comparisons) {
  // Medians need repetitions; five unless asked otherwise.
  std::vector<char*> args(argv, argv + argc);
  // Static and writable because the argument list holds a plain char* to it.
  static char default_repetitions[] = "--benchmark_repetitions=5";
  // 23 is the length of the flag's name, so the flag is found whatever value follows it.
  const bool has_repetitions = std::any_of(args.begin(), args.end(), [](const char* a) {
    return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
  });
  if (!has_repetitions) args.insert(args.begin() + 1, default_repetitions);
  // Initialize removes the flags it knows and lowers the count; what remains besides the program
  // name is reported as unrecognized.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  // The benchmarks print through std::cout, the lines around them through stdio.
  std::fflush(stdout);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout.flush();

  std::printf("\n== %s\n", title.c_str());
  std::printf("  medians; ratio = our time / baseline time (below 1: faster than the baseline)\n");
  bool incomplete = reporter.failed();
  int met = 0, missed_count = 0;
  for (const Comparison& c : comparisons) {
    const std::optional<double> figure = reporter.value(c.figure, c.unit);
    const std::optional<double> baseline = reporter.value(c.baseline, c.unit);
    if (!figure || !baseline) {
      // Both filtered out is a choice; only one of them is a broken comparison.
      std::printf("  %-30s not measured\n", c.label.c_str());
      if (figure || baseline) incomplete = true;
      continue;
    }
    const double ratio = time_ratio(c.unit, *figure, *baseline);
    bool missed = false;
    const std::string goal = goal_text(c, *figure, ratio, missed);
    // A comparison without goals yields "-" and enters neither count.
    if (goal != "-") (missed ? missed_count : met) += 1;
    std::printf("  %-30s %9.2f %-4s | %-38s %9.2f %-4s | ratio %6.3f | goal: %s\n", c.label.c_str(),
                *figure, unit_text(c.unit), c.baseline.c_str(), *baseline, unit_text(c.unit), ratio,
                goal.c_str());
  }
  std::printf("  goals met: %d, missed: %d\n", met, missed_count);
  return incomplete ? 1 : 0;
}

}  // namespace ornavel::bench
