#pragma once
// The explorer's colour views, cycled by '[' and ']': each gives every record
// a colour and says what the colours mean in a legend (named entries, a
// colour bar with ticks, or both).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/explorer_table.hpp"

namespace ornavel::explorer {

enum class View : std::uint8_t {
  kOldGrey,    // the old picture's colours, exactly (the default)
  kHalfLife,   // viridis over the decimal logarithm of the half-life in seconds
  kDecayMode,  // the family of the largest branch of field 8
  kDiscovery,  // field 10's year on viridis
};
inline constexpr std::size_t kViewCount = 4;

View next_view(View view);      // ']'
View previous_view(View view);  // '['
// "old picture", "half-life", "decay mode", "discovery year": for people.
std::string_view view_title(View view);
// "grey", "half-life", "decay", "year": for the command line; and back.
std::string_view view_name(View view);
std::optional<View> view_named(std::string_view name);

struct LegendEntry {
  Rgb colour;
  std::string label;   // "β− (B-, B-n ...)", "stable", "unknown"
  std::size_t count = 0;  // records shown in this colour
};

struct Tick {
  double at = 0;       // 0 (the bar's start) .. 1 (its end)
  std::string label;   // "1 s", "10³ s", "1950"
};

// A continuous scale: `stops` evenly spaced from `low` to `high`.
struct ColourBar {
  std::vector<Rgb> stops;
  double low = 0, high = 1;  // in `unit`
  std::string unit;          // "log10 s", "year"
  std::vector<Tick> ticks;
};

struct Legend {
  std::string title;
  std::optional<ColourBar> bar;       // before the entries when there is one
  std::vector<LegendEntry> entries;   // the colours outside the bar (stable, unknown ...)
};

struct Colouring {
  View view = View::kOldGrey;
  std::vector<Rgb> colours;  // by record id
  Legend legend;
};

Colouring colour_records(const Table& table, View view);

// The viridis colour map at 0 <= t <= 1 (clamped).
Rgb viridis(double t);

}  // namespace ornavel::explorer
