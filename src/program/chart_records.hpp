#pragma once
// The records behind the picture's pixels, for the window's title: which
// record drew a pixel last (its colour is the one that shows), how many drew
// it, and what each record holds. Filled by the main sequence while it reads
// and plots; allocated once, before the run, at full size.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/record_names.hpp"
#include "chart/record_store.hpp"
#include "devices/pointer_titles.hpp"
#include "program/main_sequence.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

// The window's title when the pointer is over no record: "Ornavel", with the
// table's file name after a dash when it is not elements.csv.
std::string plain_title(const TableChoice& table);

class ChartRecords final : public PointerTitles {
 public:
  // `screen` is the picture the titles describe; it must outlive this.
  explicit ChartRecords(const ChartScreen& screen);

  // Where the reader keeps the records' first fields.
  RecordNames& names() { return *names_; }
  // Record k (1..5000) was plotted in `colour`.
  void plotted(std::size_t k, std::uint8_t colour) { colours_[k] = colour; }
  // The plot loop is over: records 1..min(count, 5000) of `store` are on the picture.
  void drawn(const RecordStore& store, std::int64_t count);
  // The reading stopped at record `count` (0: in the header) for the reason
  // the chart's first message gave; nothing is drawn.
  void read_stopped(const RecordStore& store, std::int64_t count, std::string why);

  // What the explorer builds on: the records as stored, their kept fields,
  // the colours they got, how the reading ended.
  const RecordStore& store() const { return *store_; }
  const RecordNames& texts() const { return *names_; }
  const std::array<std::uint8_t, RecordStore::kCapacity + 1>& colours() const { return colours_; }
  bool read() const { return read_; }
  bool stopped() const { return stopped_; }
  std::int64_t count() const { return count_read_; }
  const std::string& why_stopped() const { return why_stopped_; }

  // "Ornavel — 238U: 4.463e9 y, grey 40 — row 98, column 216" over a record's
  // pixel, "(+N more)" after it when others drew it before; "Ornavel — row 5,
  // column 7" over a pixel no record shows.
  std::string title_at(int x, int y) const override;

 private:
  std::string describe(std::size_t k) const;

  const ChartScreen& screen_;
  std::unique_ptr<RecordNames> names_ = std::make_unique<RecordNames>();
  std::unique_ptr<RecordStore> store_ = std::make_unique<RecordStore>();
  std::array<std::uint8_t, RecordStore::kCapacity + 1> colours_{};
  bool read_ = false;     // drawn() was called
  bool stopped_ = false;  // read_stopped() was called
  std::int64_t count_read_ = 0;
  std::string why_stopped_;
  // By pixel: the last record drawn there (0: none) and how many were.
  std::vector<std::uint16_t> last_ = std::vector<std::uint16_t>(ChartScreen::kWidth * ChartScreen::kHeight);
  std::vector<std::uint16_t> count_ = std::vector<std::uint16_t>(ChartScreen::kWidth * ChartScreen::kHeight);
};

}  // namespace ornavel
