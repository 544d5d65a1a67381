/*
 * Reads the shipped CSV, cuts it into a header and CR LF records, and builds larger tables by
 * drawing those records at random. The file's bytes and the cut lines each sit in a function-local
 * static filled on first use, so later calls return the same object. Both table builders share one
 * loop and differ only in the test that stops it.
 */
#include "tables.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ornavel::bench {
namespace {

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// Appends random shipped records until `done` says enough.
template <class Done>
std::string random_records(std::uint64_t seed, Done done) {
  const TableLines& lines = shipped_lines();
  std::string table = lines.header;
  Random random(seed);
  // `done` is asked before each append, so a byte limit is overshot by less than one record: from
  // a 100-byte header with 60-byte records, a limit of 250 stops at 280.
  for (std::size_t count = 0; !done(table.size(), count); ++count) {
    // The modulo needs a non-empty list; shipped_lines() throws rather than return one without
    // records.
    table += lines.records[random.next() % lines.records.size()];
  }
  return table;
}

}  // namespace

const std::string& shipped_table() {
  static const std::string table = read_whole_file(ORNAVEL_SOURCE_DIR "/data/elements.csv");
  return table;
}

const TableLines& shipped_lines() {
  static const TableLines lines = [] {
    // The shipped table has one record per line, every line ending in CR LF.
    const std::string& table = shipped_table();
    TableLines result;
    std::size_t start = 0;
    while (start < table.size()) {
      std::size_t end = table.find("\r\n", start);
      // Stepping past the CR LF keeps it in the line; an unterminated last line runs to the end of
      // the table.
      end = end == std::string::npos ? table.size() : end + 2;
      std::string line = table.substr(start, end - start);
      if (start == 0) {
        result.header = std::move(line);
      } else {
        result.records.push_back(std::move(line));
      }
      start = end;
    }
    if (result.records.empty() || result.records.back().size() < 2 ||
        result.records.back().substr(result.records.back().size() - 2) != "\r\n") {
      throw std::runtime_error("the shipped table does not end its records with CR LF");
    }
    return result;
  }();
  return lines;
}

std::string table_of_size(std::size_t bytes, std::uint64_t seed) {
  return random_records(seed, [bytes](std::size_t size, std::size_t) { return size >= bytes; });
}

std::string table_of_records(std::size_t count, std::uint64_t seed) {
  return random_records(seed, [count](std::size_t, std::size_t n) { return n == count; });
}

}  // namespace ornavel::bench
