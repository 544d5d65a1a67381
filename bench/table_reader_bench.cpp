// Table reader throughput: the program's reader against a memchr scan for the
// separators (about the most any reader can do with the bytes) and against a
// straightforward reader (std::getline, split at commas, std::strtod), all on
// the same bytes in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/record_store.hpp"
#include "chart/table_reader.hpp"
#include "summary.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

// What a reader made of a table, to check that the readers agree.
struct Tally {
  // Counts the records read, including those past the store's capacity, whereas the sums cover
  // just the stored ones.
  std::int64_t records = 0;
  std::int64_t row_sum = 0;
  std::int64_t column_sum = 0;
  // Compared exactly, without a tolerance: both readers must store the same float values, which
  // are then added in the same order.
  double duration_sum = 0;
  bool operator==(const Tally&) const = default;
};

// Records are numbered from 1, so slot 0 is skipped, and the limit is clamped because `records`
// may exceed the number of slots.
Tally tally_of(const RecordStore& store, std::int64_t records) {
  Tally tally{.records = records};
  for (std::int64_t k = 1; k <= std::min<std::int64_t>(records, RecordStore::kCapacity); ++k) {
    tally.row_sum += store.row[k];
    tally.column_sum += store.column[k];
    tally.duration_sum += store.duration[k];
  }
  return tally;
}

// The program's reader, reading on past the store's capacity as the program does.
std::int64_t read_with_table_reader(std::string_view bytes, RecordStore& store) {
  // The header has to be consumed before the loop, or it would be read as record 1. The count is
  // raised before each read, so a table with no records returns 0.
  BufferFile file(bytes);
  TableReader reader(file);
  reader.read_header();
  std::int64_t k = 0;
  while (!reader.at_end()) reader.read_record(store, ++k);
  return k;
}

// A stream over bytes already in memory (no copy).
class ViewBuffer final : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view bytes) {
    // setg wants a plain char*, hence the cast; the stream only reads through it. The whole view
    // is the get area and underflow is not overridden, so reaching its end is end of file. The
    // bytes must outlive this buffer.
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

// What one would write first: lines, fields split at commas, numbers by strtod.
std::int64_t read_straightforward(std::string_view bytes, RecordStore& store) {
  ViewBuffer buffer(bytes);
  std::istream in(&buffer);
  std::string line;
  // Kept across lines so that the strings reuse their storage. Entries from n onward may still
  // hold text of an earlier line, so only the first n belong to the current one.
  std::vector<std::string> fields(12);
  std::getline(in, line);  // the header
  std::int64_t k = 0;
  while (std::getline(in, line)) {
    // getline splits at the line feed and leaves the carriage return of a CR LF ending, which
    // would otherwise stick to the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t n = 0, start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      if (n == fields.size()) fields.emplace_back();
      // An empty field still takes a place: "a,,b" gives "a", "" and "b". The last field has no
      // comma after it and runs to the end of the line.
      fields[n++].assign(line, start, comma == std::string::npos ? std::string::npos : comma - start);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // Fields up to index 6 are used below, so seven are needed. A blank line yields one empty
    // field and is skipped without being counted.
    if (n < 7) continue;
    ++k;
    const double row = std::strtod(fields[1].c_str(), nullptr);
    const double column = std::strtod(fields[2].c_str(), nullptr);
    // These two numbers are not stored, but parsing them is part of the work being timed;
    // DoNotOptimize keeps the results in use.
    benchmark::DoNotOptimize(std::strtod(fields[3].c_str(), nullptr));
    benchmark::DoNotOptimize(std::strtod(fields[4].c_str(), nullptr));
    const double duration = fields[5] == "-" ? 0.0 : std::strtod(fields[5].c_str(), nullptr);
    const std::string& unit = fields[6];
    // Past the capacity a record is still parsed and counted, just not stored, so that the count
    // can match the other reader's.
    if (k <= RecordStore::kCapacity) {
      store.row[k] = static_cast<std::int16_t>(std::nearbyint(row));
      store.column[k] = static_cast<std::int16_t>(std::nearbyint(column));
      store.duration[k] = static_cast<float>(duration);
      // The unit is stored as two characters padded with blanks: "s" becomes 's' and ' ', and an
      // empty field two blanks.
      store.unit[k] = {static_cast<std::uint8_t>(unit.size() > 0 ? unit[0] : ' '),
                       static_cast<std::uint8_t>(unit.size() > 1 ? unit[1] : ' ')};
    }
  }
  return k;
}

// Every comma and carriage return, found with memchr: line ends first, then
// the commas within each line, so that every byte is looked at once.
std::size_t count_separators(std::string_view bytes) {
  // For "a,b\r\nc" the first pass finds the comma and the carriage return, the second starts at
  // the line feed and finds nothing, so the result is 2. The comparison with `end` adds 1 only
  // when a carriage return was really found.
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::size_t count = 0;
  while (p < end) {
    const char* line_end = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (line_end == nullptr) line_end = end;
    for (const char* c; (c = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(line_end - p))));
         p = c + 1) {
      ++count;
    }
    count += line_end != end;
    p = line_end + 1;
  }
  return count;
}

// The name becomes the middle part of the benchmark names, so it has to agree with the names
// spelled out in the comparisons in main.
struct Table {
  const char* name;
  std::string bytes;
};

void bench_table_reader(benchmark::State& state, const Table* table) {
  // Allocated once, outside the timed loop, so the figure leaves out allocation; later iterations
  // overwrite the same slots.
  auto store = std::make_unique<RecordStore>();
  for (auto _ : state) benchmark::DoNotOptimize(read_with_table_reader(table->bytes, *store));
  // The library derives bytes_per_second from this total, and the summary reads that counter for
  // MB/s. For example, 100 iterations over 67,108,864 bytes in 2 s come to about 3355 MB/s.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table->bytes.size()));
}

void bench_straightforward(benchmark::State& state, const Table* table) {
  auto store = std::make_unique<RecordStore>();
  for (auto _ : state) benchmark::DoNotOptimize(read_straightforward(table->bytes, *store));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table->bytes.size()));
}

// Stores nothing and parses nothing; it takes the same bytes and reports them the same way, so its
// MB/s compare directly with the readers'.
void bench_memchr_scan(benchmark::State& state, const Table* table) {
  for (auto _ : state) benchmark::DoNotOptimize(count_separators(table->bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table->bytes.size()));
}

// The figures mean nothing unless both readers read the same records.
bool readers_agree(const Table& table) {
  // Each reader fills a store of its own, so that one cannot pass on values left by the other. The
  // read is an argument of tally_of and therefore finishes before the tally looks at the store.
  auto ours = std::make_unique<RecordStore>();
  auto theirs = std::make_unique<RecordStore>();
  const Tally a = tally_of(*ours, read_with_table_reader(table.bytes, *ours));
  const Tally b = tally_of(*theirs, read_straightforward(table.bytes, *theirs));
  std::printf("%s: %zu bytes, %lld records\n", table.name, table.bytes.size(),
              static_cast<long long>(a.records));
  if (a == b) return true;
  std::fprintf(stderr, "%s: the readers disagree: %lld records, sums %lld %lld %g against %lld, %lld %lld %g\n",
               table.name, static_cast<long long>(a.records), static_cast<long long>(a.row_sum),
               static_cast<long long>(a.column_sum), a.duration_sum, static_cast<long long>(b.records),
               static_cast<long long>(b.row_sum), static_cast<long long>(b.column_sum), b.duration_sum);
  return false;
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  // The benchmarks receive pointers to these tables and run later, inside run_and_compare, so the
  // tables must still exist then.
  static const Table shipped{"shipped", shipped_table()};
  static const Table large{"64MiB", table_of_size(std::size_t{64} << 20)};
  for (const Table* table : {&shipped, &large}) {
    // Checked before anything is timed; a disagreement ends the program with status 1 and no
    // figures.
    if (!readers_agree(*table)) return 1;
    const std::string prefix = std::string("reader/") + table->name + "/";
    benchmark::RegisterBenchmark((prefix + "TableReader").c_str(), bench_table_reader, table)->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "memchr_scan").c_str(), bench_memchr_scan, table)->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "straightforward").c_str(), bench_straightforward, table)
        ->UseRealTime();
  }
  // A ratio of at most 0.5 asks for at least twice the baseline's throughput, and one of at most
  // 4.0 for at least a quarter of it. The first comparison sets no goal and is only reported.
  return run_and_compare(
      argc, argv, "Table reader throughput (1 MB = 10^6 bytes)",
      {
          Comparison("TableReader, shipped table", "reader/shipped/TableReader", "reader/shipped/memchr_scan",
                     Unit::kMegabytesPerSecond),
          Comparison("TableReader, shipped table", "reader/shipped/TableReader",
                     "reader/shipped/straightforward", Unit::kMegabytesPerSecond)
              .ratio_at_most(0.5),
          Comparison("TableReader, 64 MiB table", "reader/64MiB/TableReader", "reader/64MiB/memchr_scan",
                     Unit::kMegabytesPerSecond)
              .ratio_at_most(4.0),
          Comparison("TableReader, 64 MiB table", "reader/64MiB/TableReader", "reader/64MiB/straightforward",
                     Unit::kMegabytesPerSecond)
              .ratio_at_most(0.5),
      });
}
