/*
 * Builds the explorer's table from the chart's stored records and answers lookups on it.
 * from_chart copies the records that were read whole, interprets their text fields, works out the
 * covered cells and the axes, and then sorts two lists of record ids. at and find_nuclide search
 * those lists by halving, so they depend on the sort orders made there. Ids are positions in the
 * record list, so its order must not change once the lists exist. missing_text explains a reading
 * that stopped early or went past the capacity.
 */
#include "explorer/explorer_table.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "chart/colour_rule.hpp"
#include "devices/picture_file.hpp"

namespace ornavel::explorer {
namespace {

constexpr std::string_view kCutMark = "\xe2\x80\xa6";  // "…" where a kept field was cut

// In this function kOthers selects the record's name; other values select the text field of that
// kind. The mark is added after the conversion, so it shows up only in text for display.
std::string kept_text(const RecordNames& texts, std::size_t k, RecordNames::Other which) {
  std::string text = which == RecordNames::kOthers
                         ? shown_name(texts.name(k))
                         : shown_text(texts.other(k, which), RecordNames::kOtherLength[which]);
  if (texts.cut(k, which)) text += kCutMark;
  return text;
}

std::optional<int> whole_number(float value) {
  // Rejects NaN, infinities and fractions. The limit of a million keeps the cast within the range
  // of int.
  if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > 1e6f) return std::nullopt;
  return static_cast<int>(value);
}

// A year: digits only, four of them or fewer.
std::optional<int> year_of(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int year = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  return year;
}

}  // namespace

Table Table::from_chart(const RecordStore& store, const RecordNames& texts,
                        std::span<const std::uint8_t, RecordStore::kCapacity + 1> colours,
                        const std::array<Rgb6, 256>& palette, Reading reading) {
  Table table;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    table.palette_[i] = {eight_bit_level(palette[i].r), eight_bit_level(palette[i].g), eight_bit_level(palette[i].b)};
  }
  // A reading that stopped left the failing record half read: only those
  // before it are whole.
  const std::int64_t whole = reading.complete ? reading.begun : reading.begun - 1;
  // The clamp covers both ends: a stop with begun = 0 gives -1 and so no records, and a count
  // above the capacity is cut to it.
  const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(whole, 0, RecordStore::kCapacity));
  table.records_.resize(count);
  for (std::size_t id = 0; id < count; ++id) {
    // The store, the texts and the colours count records from 1, ids from 0.
    const std::size_t k = id + 1;
    Record& r = table.records_[id];
    r.number = k;
    r.row = store.row[k];
    r.column = store.column[k];
    r.duration = store.duration[k];
    r.unit = store.unit[k];
    r.drawn = reading.complete;
    r.colour = colours[k];
    r.old_rgb = table.palette_[r.colour];
    r.name = kept_text(texts, k, RecordNames::kOthers);
    r.z_text = kept_text(texts, k, RecordNames::kZ);
    r.n_text = kept_text(texts, k, RecordNames::kN);
    r.modes = kept_text(texts, k, RecordNames::kModes);
    r.spin = kept_text(texts, k, RecordNames::kSpin);
    r.year = kept_text(texts, k, RecordNames::kYear);
    r.z = whole_number(texts.number(k, RecordNames::kZ));
    r.n = whole_number(texts.number(k, RecordNames::kN));
    // The unit's kind and its factor come from the folded code, while r.unit keeps the code as
    // read.
    const UnitCode folded = fold_unit_code(r.unit);
    const UnitKind kind = unit_kind(folded);
    r.stable = kind == UnitKind::kStable;
    r.unknown_half_life = kind == UnitKind::kUnknown;
    if (const auto factor = seconds_in_unit(folded)) r.seconds = static_cast<double>(r.duration) * *factor;
    // A cut field could leave digits that pass for a different year, so it gives none.
    if (!texts.cut(k, RecordNames::kYear)) r.discovered = year_of(texts.other(k, RecordNames::kYear));
    // Reads the kept text itself and not r.modes, whose added cut mark would end up in the last
    // entry.
    r.decay = parse_decay_modes(texts.other(k, RecordNames::kModes));
  }
  // Moved only now, because the loop above still needs reading.complete.
  table.reading_ = std::move(reading);

  if (!table.records_.empty()) {
    const Record& first = table.records_.front();
    table.min_row_ = table.max_row_ = first.row;
    table.min_column_ = table.max_column_ = first.column;
    bool nuclides = true;
    for (const Record& r : table.records_) {
      table.min_row_ = std::min(table.min_row_, r.row);
      table.max_row_ = std::max(table.max_row_, r.row);
      table.min_column_ = std::min(table.min_column_, r.column);
      table.max_column_ = std::max(table.max_column_, r.column);
      nuclides = nuclides && r.z && r.n && r.row + *r.z == first.row + first.z.value_or(0) &&
                 r.column - *r.n == first.column - first.n.value_or(0);
    }
    if (nuclides) table.axes_ = {true, first.row + *first.z, first.column - *first.n};
  }

  table.by_cell_.resize(count);
  for (std::size_t id = 0; id < count; ++id) table.by_cell_[id] = id;
  std::sort(table.by_cell_.begin(), table.by_cell_.end(), [&](std::size_t a, std::size_t b) {
    const Record &x = table.records_[a], &y = table.records_[b];
    // The id as last key keeps records of one cell in table order, which std::sort alone does not
    // promise.
    return std::tie(x.row, x.column, a) < std::tie(y.row, y.column, b);
  });
  for (std::size_t id = 0; id < count; ++id) {
    // Only records with both numbers enter, so the comparison below and find_nuclide can read them
    // unchecked.
    if (table.records_[id].z && table.records_[id].n) table.by_nuclide_.push_back(id);
  }
  std::sort(table.by_nuclide_.begin(), table.by_nuclide_.end(), [&](std::size_t a, std::size_t b) {
    const Record &x = table.records_[a], &y = table.records_[b];
    return std::tie(*x.z, *x.n, a) < std::tie(*y.z, *y.n, b);
  });
  return table;
}

// Takes the run of ids whose cell equals the key; an empty cell gives an empty list.
std::vector<std::size_t> Table::at(int row, int column) const {
  auto cell = [&](std::size_t id) { return std::pair{records_[id].row, records_[id].column}; };
  const std::pair key{row, column};
  const auto from = std::lower_bound(by_cell_.begin(), by_cell_.end(), key,
                                     [&](std::size_t id, const std::pair<int, int>& k) { return cell(id) < k; });
  const auto to = std::upper_bound(from, by_cell_.end(), key,
                                   [&](const std::pair<int, int>& k, std::size_t id) { return k < cell(id); });
  return {from, to};
}

std::optional<std::size_t> Table::find_nuclide(int z, int n) const {
  const auto it = std::lower_bound(by_nuclide_.begin(), by_nuclide_.end(), std::pair{z, n},
                                   [&](std::size_t id, const std::pair<int, int>& key) {
                                     return std::pair{*records_[id].z, *records_[id].n} < key;
                                   });
  // The search stops at the first id not below the key, which may be the end or another nuclide.
  // Among records with equal Z and N it is the lowest id.
  if (it == by_nuclide_.end() || *records_[*it].z != z || *records_[*it].n != n) return std::nullopt;
  return *it;
}

std::string Table::missing_text() const {
  if (!reading_.complete) {
    // A stop at record 12 names that record and reports 1 to 11 as shown; with nothing begun, the
    // header is named.
    const std::string from = reading_.begun <= 0 ? "the header" : "record " + std::to_string(reading_.begun);
    return "The reading stopped at " + from + ": " + reading_.stopped_because +
           ". The old picture drew nothing; " +
           (records_.empty() ? std::string("no record was read whole.")
                             : "records 1 to " + std::to_string(records_.size()) +
                                   " are shown, and the rest of the table is missing.");
  }
  if (reading_.begun > RecordStore::kCapacity) {
    return "Records " + std::to_string(RecordStore::kCapacity + 1) + " to " + std::to_string(reading_.begun) +
           " were read but not kept: the chart holds " + std::to_string(RecordStore::kCapacity) + " records.";
  }
  return {};
}

}  // namespace ornavel::explorer
