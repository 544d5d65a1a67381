#pragma once
// The side store of the records' first fields, for showing which record a
// pixel is: at most kLength bytes of each stored record's first field as
// read, control bytes as '?'. The first field holds no NUL (the reader drops
// them), so a NUL ends a shorter name.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "chart/bytes.hpp"
#include "chart/record_store.hpp"

namespace ornavel {

struct RecordNames {
  static constexpr std::size_t kLength = 24;

  // Record k's first field (1 <= k <= RecordStore::kCapacity).
  void store(std::size_t k, Bytes value);
  std::string_view name(std::size_t k) const;

  std::array<std::array<char, kLength>, RecordStore::kCapacity + 1> names{};
};

// A stored name as valid UTF-8 for a title: a byte that begins no valid
// character becomes '?', and a character cut short at the end of a name of
// the full length is left out.
std::string shown_name(std::string_view stored);

}  // namespace ornavel
