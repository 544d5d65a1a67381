#pragma once
// The side store of the records' text fields, for showing which record a
// pixel is and everything the table says about it: at most kLength bytes of
// each stored record's first field and at most a field's own length of
// fields 4, 5, 8, 9 and 10, as read, control bytes as '?'. The fields hold
// no NUL (the reader drops them), so a NUL ends a shorter text. The store is
// allocated once, at full size; only the main sequence's reading fills it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/bytes.hpp"
#include "chart/record_store.hpp"

namespace ornavel {

struct RecordNames {
  static constexpr std::size_t kLength = 24;  // field 1

  // The other fields kept, in the order they are read.
  enum Other : std::uint8_t { kZ, kN, kModes, kSpin, kYear, kOthers };
  // Their field numbers and how many bytes of each are kept.
  static constexpr std::array<int, kOthers> kFieldOf{4, 5, 8, 9, 10};
  static constexpr std::array<std::size_t, kOthers> kOtherLength{16, 16, 96, 24, 16};
  static constexpr std::size_t kOtherBytes = 16 + 16 + 96 + 24 + 16;

  // Record k's first field (1 <= k <= RecordStore::kCapacity): `value` as
  // read, longer than kLength (or `cut`) when the field went on beyond it.
  void store(std::size_t k, Bytes value, bool cut = false);
  std::string_view name(std::size_t k) const;

  // Record k's field `which`: `value` as read, longer than its length (or
  // `cut`) when the field went on beyond what was handed over.
  void store_other(std::size_t k, Other which, Bytes value, bool cut = false);
  std::string_view other(std::size_t k, Other which) const;

  // Whether record k's field 1 (which == kOthers) or field `which` was longer
  // than what is kept.
  bool cut(std::size_t k, Other which) const { return (cut_[k] >> which & 1u) != 0; }

  // Fields 4 and 5 of record k as the number rules read them.
  void store_number(std::size_t k, Other which, float value) { numbers[k][which == kZ ? 0 : 1] = value; }
  float number(std::size_t k, Other which) const { return numbers[k][which == kZ ? 0 : 1]; }

  // Field `field` (1, 4, 5, 8, 9 or 10) of record k as kept; empty for any other.
  std::string_view field(std::size_t k, int field) const;

  std::array<std::array<char, kLength>, RecordStore::kCapacity + 1> names{};
  std::array<std::array<char, kOtherBytes>, RecordStore::kCapacity + 1> others{};
  std::array<std::array<float, 2>, RecordStore::kCapacity + 1> numbers{};

 private:
  std::array<std::uint8_t, RecordStore::kCapacity + 1> cut_{};
};

// A stored name as valid UTF-8 for a title: a byte that begins no valid
// character becomes '?', and a character cut short at the end of a name of
// the full length is left out.
std::string shown_name(std::string_view stored);

// Any text as valid UTF-8: every byte that begins no valid character as '?'.
std::string valid_utf8(std::string_view text);

// A stored text of `length` bytes at most as valid UTF-8, a character cut
// short at its end left out when the text is that long.
std::string shown_text(std::string_view stored, std::size_t length);

}  // namespace ornavel
