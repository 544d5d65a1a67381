#pragma once
// The records the explorer shows: those the chart's own reading stored
// (row, column, duration, unit code) and the colour each got in the old
// picture, with the text fields kept beside them by that same reading.
// Built once after the run; read only afterwards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/record_names.hpp"
#include "chart/record_store.hpp"
#include "devices/frame.hpp"
#include "explorer/decay_modes.hpp"

namespace ornavel::explorer {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// How the chart's reading of the table ended.
struct Reading {
  bool complete = true;      // read to its end; else it stopped at an error
  std::int64_t begun = 0;    // records begun, the failing one included (may exceed 5000)
  std::string stopped_because;  // when not complete: the chart's own message
};

struct Record {
  std::size_t number = 0;  // k: its place in the table, 1..5000
  // As the reading stored them.
  int row = 0, column = 0;  // fields 2 and 3
  float duration = 0;       // field 6
  UnitCode unit{};          // field 7's first two bytes, as read
  // The old picture: whether the record was plotted, the palette index it
  // got and that entry of the picture's palette in 8 bits a channel.
  bool drawn = false;
  std::uint8_t colour = 0;
  Rgb old_rgb{};
  // The text fields as kept, valid UTF-8 ("…" added where a field was cut).
  std::string name;   // field 1
  std::string z_text; // field 4
  std::string n_text; // field 5
  std::string modes;  // field 8
  std::string spin;   // field 9
  std::string year;   // field 10
  // What the explorer reads into them.
  std::optional<int> z, n;           // fields 4 and 5 when whole numbers
  std::optional<double> seconds;     // the duration in seconds, for a unit of time
  std::optional<int> discovered;     // field 10 as a year
  DecayModes decay;                  // field 8 read
  bool stable = false;               // unit code "st"
  bool unknown_half_life = false;    // unit code "un"
};

// How rows and columns relate to the nuclides: when every record's fields 4
// and 5 are whole numbers with row = row_of_z0 - Z and column = column_of_n0 + N,
// the axes are Z (up) and N (right); otherwise plain rows and columns.
struct Axes {
  bool nuclides = false;
  int row_of_z0 = 0;
  int column_of_n0 = 0;
};

inline constexpr std::array<int, 7> kMagicNumbers{2, 8, 20, 28, 50, 82, 126};

class Table {
 public:
  // `colours[k]` is the index record k got, `palette` the picture's palette at
  // the prompt. Records 1..min(begun, 5000) when the reading was complete,
  // 1..begun - 1 (the complete ones, none drawn) when it stopped.
  static Table from_chart(const RecordStore& store, const RecordNames& texts,
                          std::span<const std::uint8_t, RecordStore::kCapacity + 1> colours,
                          const std::array<Rgb6, 256>& palette, Reading reading);

  // In table order; an explorer record id is an index into this.
  const std::vector<Record>& records() const { return records_; }
  const Record& operator[](std::size_t id) const { return records_[id]; }
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

  const Reading& reading() const { return reading_; }
  // What the explorer says about a reading that is not all there: why records
  // are missing; empty when all are.
  std::string missing_text() const;

  const Axes& axes() const { return axes_; }
  // The picture's palette in 8 bits a channel, as the records' old colours came from it.
  const std::array<Rgb, 256>& palette() const { return palette_; }

  // The records at a cell, in table order (the last drawn is the one the old
  // picture shows).
  std::vector<std::size_t> at(int row, int column) const;
  // The first record with this Z and N (fields 4 and 5); none without one.
  std::optional<std::size_t> find_nuclide(int z, int n) const;

  // The cells the records cover; all zero for no records.
  int min_row() const { return min_row_; }
  int max_row() const { return max_row_; }
  int min_column() const { return min_column_; }
  int max_column() const { return max_column_; }

 private:
  std::vector<Record> records_;
  Reading reading_;
  Axes axes_;
  std::array<Rgb, 256> palette_{};
  int min_row_ = 0, max_row_ = 0, min_column_ = 0, max_column_ = 0;
  std::vector<std::size_t> by_cell_;  // ids sorted by (row, column, id)
  std::vector<std::size_t> by_nuclide_;  // ids with Z and N, sorted by (Z, N, id)
};

}  // namespace ornavel::explorer
