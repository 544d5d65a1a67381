// The whole chart in process: run_chart from set-up to the exit prompt's
// ENTER, on the in-memory screen and an in-memory directory, against one
// read() of the same table's bytes from a page-cached file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "program/chart_records.hpp"
#include "program/main_sequence.hpp"
#include "support/null_display.hpp"
#include "support/memory_files.hpp"
#include "screen/chart_screen.hpp"
#include "summary.hpp"
#include "support/fake_devices.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

using ornavel::testing::FakeConsole;
using ornavel::testing::ScriptedKeyboard;

struct Table {
  const char* name;
  std::string bytes;
};

// `keep`: with the records kept beside the picture, as the window keeps them
// for its title and the explorer.
void bench_run_chart(benchmark::State& state, const Table* table, bool keep) {
  MemoryFileSystem files;
  files.add(std::string(kTableName), table->bytes);
  for (auto _ : state) {
    ChartScreen screen;
    std::unique_ptr<ChartRecords> records = keep ? std::make_unique<ChartRecords>(screen) : nullptr;
    testing::NullDisplay display;
    ScriptedKeyboard keyboard = ScriptedKeyboard::typing("\r");
    FakeConsole console;
    Devices devices{screen, display, keyboard, console, files};
    const int exit_code = run_chart(devices, {}, nullptr, records.get());
    // A run that went to the prompt early (a reading error) would be no measure.
    if (exit_code != 0 || !console.errors.empty() || keyboard.waits != 1) {
      state.SkipWithError("the chart did not read the whole table");
      break;
    }
    benchmark::DoNotOptimize(screen.pixels());
  }
}

// A real file in /tmp holding the table, read once so that it is page-cached.
class CachedFile {
 public:
  explicit CachedFile(const std::string& bytes) : size_(bytes.size()), buffer_(bytes.size()) {
    char path[] = "/tmp/ornavel-bench-XXXXXX";
    fd_ = ::mkstemp(path);
    if (fd_ < 0) std::abort();
    ::unlink(path);
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    read_all();
  }
  ~CachedFile() { ::close(fd_); }
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;

  // One read() of the whole file from its start.
  bool read_all() { return ::pread(fd_, buffer_.data(), size_, 0) == static_cast<ssize_t>(size_); }

 private:
  int fd_;
  std::size_t size_;
  std::vector<char> buffer_;
};

void bench_one_read(benchmark::State& state, const Table* table) {
  CachedFile file(table->bytes);
  for (auto _ : state) {
    if (!file.read_all()) {
      state.SkipWithError("short read");
      break;
    }
  }
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  static const Table shipped{"shipped", shipped_table()};
  static const Table records5000{"5000_records", table_of_records(5000)};
  std::vector<Comparison> comparisons;
  for (const Table* table : {&shipped, &records5000}) {
    const std::string prefix = std::string("chart/") + table->name + "/";
    std::printf("%s table: %zu bytes\n", table->name, table->bytes.size());
    benchmark::RegisterBenchmark((prefix + "run_chart").c_str(), bench_run_chart, table, false)->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "run_chart_kept").c_str(), bench_run_chart, table, true)->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "one_read").c_str(), bench_one_read, table)->UseRealTime();
    Comparison c(std::string("run_chart, ") + table->name, prefix + "run_chart", prefix + "one_read",
                 Unit::kMicrosecondsPerRun);
    if (table == &records5000) c.below(1000.0);
    comparisons.push_back(c);
    comparisons.push_back(Comparison(std::string("run_chart, records kept, ") + table->name, prefix + "run_chart_kept",
                                     prefix + "run_chart", Unit::kMicrosecondsPerRun));
  }
  return run_and_compare(argc, argv, "Whole chart in process, us per run (baseline: one read() of the table)",
                         comparisons);
}
