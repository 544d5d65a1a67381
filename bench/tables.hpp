#pragma once
// The tables the benchmarks read: the shipped one, and larger ones made of its
// records in a random order, all as bytes in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "devices/files.hpp"

namespace ornavel::bench {

// data/elements.csv as it ships.
const std::string& shipped_table();

// The shipped table cut into its header line and its record lines, each with
// its line end.
struct TableLines {
  std::string header;
  std::vector<std::string> records;
};
const TableLines& shipped_lines();

// The shipped header, then shipped records picked at random (the same ones for
// the same seed) until the table holds at least `bytes` bytes.
std::string table_of_size(std::size_t bytes, std::uint64_t seed = 1);
// The same with exactly `count` records.
std::string table_of_records(std::size_t count, std::uint64_t seed = 1);

// A file whose bytes lie in memory already: each read copies the next ones
// out, as a read from the page cache does.
class BufferFile final : public InputFile {
 public:
  explicit BufferFile(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace ornavel::bench
