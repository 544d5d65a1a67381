/*
 * Turns what the main sequence read and plotted into window titles. drawn() copies the store and
 * walks its records in order, leaving for each pixel the last record on it and a tally; title_at()
 * later looks a pixel up there and has describe() word the record it finds. plotted() must have
 * given the colours before titles are asked for, because title_at() compares them with the
 * screen's pixel. read_stopped() keeps the store, count and reason but marks no pixels.
 */
#include "program/chart_records.hpp"

#include <algorithm>

#include "chart/colour_rule.hpp"
#include "chart/number_text.hpp"

namespace ornavel {
namespace {

constexpr std::string_view kDash = " \xe2\x80\x94 ";  // an em dash between spaces

// A unit code as a title shows it: its trailing space dropped, any byte that
// is not printable ASCII (half a UTF-8 character, a control byte) as '?'.
std::string shown_unit(const UnitCode& code) {
  std::string text;
  for (std::uint8_t b : code) text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string shown_colour(std::uint8_t colour) {
  if (colour == 0) return "black 0";
  if (colour == 255) return "red 255";
  return "grey " + std::to_string(colour);
}

}  // namespace

std::string plain_title(const TableChoice& table) {
  if (table.path.empty()) return "Ornavel";
  const std::size_t slash = table.path.find_last_of('/');
  const std::string file = slash == std::string::npos ? table.path : table.path.substr(slash + 1);
  // Just the last path component is compared, so kTableName in another directory also gives the
  // bare title.
  if (file == kTableName) return "Ornavel";
  std::string shown;
  for (char c : file) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged so that UTF-8 names survive; valid_utf8 then deals with
    // the whole string.
    shown += (b < 0x20 || b == 0x7F) ? '?' : c;
  }
  return "Ornavel" + std::string(kDash) + valid_utf8(shown);
}

ChartRecords::ChartRecords(const ChartScreen& screen) : screen_(screen) {}

void ChartRecords::read_stopped(const RecordStore& store, std::int64_t count, std::string why) {
  *store_ = store;
  stopped_ = true;
  count_read_ = count;
  why_stopped_ = std::move(why);
}

void ChartRecords::drawn(const RecordStore& store, std::int64_t count) {
  *store_ = store;
  read_ = true;
  count_read_ = count;
  // count may exceed what the store holds, so the walk ends at kCapacity; it starts at 1 because 0
  // in last_ means no record.
  const std::int64_t last = std::min<std::int64_t>(count, RecordStore::kCapacity);
  for (std::int64_t k = 1; k <= last; ++k) {
    const auto slot = static_cast<std::size_t>(k);
    const int x = store.column[slot], y = store.row[slot];
    // Skipped before the index is formed: a column past the edge would otherwise land on a pixel
    // of another row.
    if (x < 0 || x >= ChartScreen::kWidth || y < 0 || y >= ChartScreen::kHeight) continue;
    const std::size_t pixel = static_cast<std::size_t>(y) * ChartScreen::kWidth + static_cast<std::size_t>(x);
    last_[pixel] = static_cast<std::uint16_t>(k);
    ++count_[pixel];
  }
}

std::string ChartRecords::describe(std::size_t k) const {
  const std::string name = shown_name(names_->name(k));
  std::string text = name.empty() ? "record " + std::to_string(k) : name;
  text += ": ";
  const UnitCode unit = store_->unit[k];
  const UnitKind kind = unit_kind(fold_unit_code(unit));
  if (kind == UnitKind::kStable) {
    text += "stable";
  } else if (kind == UnitKind::kUnknown) {
    text += "unknown";
  } else {
    text += shortest_text(store_->duration[k]);
    const std::string shown = shown_unit(unit);
    if (!shown.empty()) text += " " + shown;
  }
  return text + ", " + shown_colour(colours_[k]);
}

std::string ChartRecords::title_at(int x, int y) const {
  const std::string where = "row " + std::to_string(y) + ", column " + std::to_string(x);
  const std::size_t pixel = static_cast<std::size_t>(y) * ChartScreen::kWidth + static_cast<std::size_t>(x);
  const std::size_t k = last_[pixel];
  // A record's colour that no longer shows (text written over it at the
  // prompt) no longer names it.
  if (k == 0 || screen_.pixel(x, y) != colours_[k]) return "Ornavel" + std::string(kDash) + where;
  std::string text = "Ornavel" + std::string(kDash) + describe(k);
  // count_ includes the record named: three records on one pixel give " (+2 more)", a single one
  // adds nothing.
  if (count_[pixel] > 1) text += " (+" + std::to_string(count_[pixel] - 1) + " more)";
  return text + std::string(kDash) + where;
}

}  // namespace ornavel
