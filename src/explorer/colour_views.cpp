/*
 * Turns a table into one colour per record plus a legend that explains them. colour_records()
 * picks one of four builders; each appends colours in the order of the records, counts those that
 * fall into named legend entries, and drops the entries left at zero. The scaled views first scan
 * the table for the range and then colour against it, so the bar and the records share the same
 * ends. The remaining functions step through the views and translate their names.
 */
#include "explorer/colour_views.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "explorer/camera.hpp"

namespace ornavel::explorer {
namespace {

// Indexed by the enum's value, as kNames is: both must keep the order of View, or stepping and
// names go wrong.
constexpr std::array<View, kViewCount> kViews{View::kOldGrey, View::kHalfLife, View::kDecayMode, View::kDiscovery};

struct ViewNames {
  std::string_view title, name;
};
constexpr std::array<ViewNames, kViewCount> kNames{{
    {"old picture", "grey"},
    {"half-life", "half-life"},
    {"decay mode", "decay"},
    {"discovery year", "year"},
}};

// Colours outside the scales.
constexpr Rgb kStable{24, 24, 24};
constexpr Rgb kUnknown{150, 150, 150};
constexpr Rgb kNotDrawn{70, 70, 110};

// viridis at t = 0, 1/8, ..., 1.
constexpr std::array<Rgb, 9> kViridis{{{68, 1, 84},
                                       {71, 44, 122},
                                       {59, 81, 139},
                                       {44, 113, 142},
                                       {33, 144, 141},
                                       {39, 173, 129},
                                       {92, 200, 99},
                                       {170, 220, 50},
                                       {253, 231, 37}}};

// "10⁻⁶ s", "1 s", "10³ s".
std::string decade_label(int exponent) {
  if (exponent == 0) return "1 s";
  // A lookup, since the superscripts 1, 2 and 3 take two bytes in UTF-8 and the other digits
  // three.
  static constexpr std::string_view kDigits[10] = {"\xe2\x81\xb0", "\xc2\xb9", "\xc2\xb2", "\xc2\xb3",
                                                   "\xe2\x81\xb4", "\xe2\x81\xb5", "\xe2\x81\xb6", "\xe2\x81\xb7",
                                                   "\xe2\x81\xb8", "\xe2\x81\xb9"};
  std::string text = "10";
  if (exponent < 0) text += "\xe2\x81\xbb";
  // The sign was written above, so only the digits of the absolute value are left.
  for (char c : std::to_string(std::abs(exponent))) text += kDigits[c - '0'];
  return text + " s";
}

std::vector<Rgb> viridis_stops() {
  std::vector<Rgb> stops;
  // Dividing by 63 makes the first stop t = 0 and the last exactly t = 1.
  for (int i = 0; i < 64; ++i) stops.push_back(viridis(i / 63.0));
  return stops;
}

// Ticks at decades a few apart over [low, high] of log10 seconds.
std::vector<Tick> decade_ticks(double low, double high) {
  std::vector<Tick> ticks;
  // Rounding the ends inwards keeps every tick on the bar. From -10 to 32.67 the gap is 42.67 / 8
  // = 5.33, which axis_ticks() rounds up to steps of 10: -10, 0, 10, 20, 30. The tick at 0 lies at
  // 10 / 42.67, about 0.23.
  for (int e : axis_ticks(static_cast<int>(std::ceil(low)), static_cast<int>(std::floor(high)), (high - low) / 8)) {
    ticks.push_back({(e - low) / (high - low), decade_label(e)});
  }
  return ticks;
}

// Legend entries under construction. add() hands out an index rather than a reference, because a
// later add() may move the vector's storage.
struct Counted {
  std::vector<LegendEntry> entries;
  std::size_t add(Rgb colour, std::string label) {
    entries.push_back({colour, std::move(label), 0});
    return entries.size() - 1;
  }
};

// The colouring with its legend: the entries no record has left out.
Colouring with_legend(Colouring c, Counted legend) {
  // Runs after all counting; the indices from add() no longer hold once entries are erased.
  std::erase_if(legend.entries, [](const LegendEntry& e) { return e.count == 0; });
  c.legend.entries = std::move(legend.entries);
  return c;
}

// Takes each drawn record's colour from the table itself, so the bar and legend only describe
// colours already chosen.
Colouring old_picture(const Table& table) {
  Colouring c;
  c.legend.title = "old picture: half-life on the grey ramp";
  ColourBar bar;
  for (int i = 0; i < 64; ++i) bar.stops.push_back(table.palette()[static_cast<std::size_t>(i)]);
  // Grey c holds the decimal logarithms from (4c - 60) / 6 to (4c - 56) / 6.
  bar.low = -10;
  // The upper end of grey 63, (4 * 63 - 56) / 6 = 32.67, just as -10 is the lower end of grey 0.
  bar.high = (4.0 * 64 - 60) / 6;
  bar.unit = "log10 s";
  bar.ticks = decade_ticks(bar.low, bar.high);
  c.legend.bar = bar;
  Counted legend;
  const std::size_t stable = legend.add(table.palette()[63], "stable (st)");
  const std::size_t unknown = legend.add(table.palette()[255], "unknown (un)");
  const std::size_t not_drawn = legend.add(kNotDrawn, "not drawn: the reading stopped");
  for (const Record& r : table.records()) {
    // Comes first so that an undrawn record counts only as such, even when it is stable or its
    // half-life is unknown.
    if (!r.drawn) {
      c.colours.push_back(kNotDrawn);
      ++legend.entries[not_drawn].count;
      continue;
    }
    c.colours.push_back(r.old_rgb);
    // Other drawn records are counted nowhere: the bar stands for them.
    if (r.stable) ++legend.entries[stable].count;
    if (r.unknown_half_life) ++legend.entries[unknown].count;
  }
  return with_legend(std::move(c), std::move(legend));
}

// Colours by the logarithm of the half-life, with NaN in `logs` marking the records that have no
// place on the scale.
Colouring half_life(const Table& table) {
  Colouring c;
  c.legend.title = "half-life";
  // Each logarithm once: for the range, then for the colour.
  std::vector<double> logs(table.size(), std::nan(""));
  std::optional<double> low, high;
  for (std::size_t id = 0; id < table.size(); ++id) {
    const Record& r = table[id];
    // Written as a negation so that NaN is skipped along with zero and negative values; the
    // logarithm of zero would stretch the range to minus infinity.
    if (!r.seconds || !(*r.seconds > 0)) continue;
    const double l = logs[id] = std::log10(*r.seconds);
    // value_or(l) lets the first usable record set both ends.
    low = std::min(low.value_or(l), l);
    high = std::max(high.value_or(l), l);
  }
  ColourBar bar;
  bar.stops = viridis_stops();
  // The bar ends on whole decades: logarithms from -6.3 to 3.2 give -7 to 4. With no usable
  // half-life it runs from 0 to 1.
  bar.low = low ? std::floor(*low) : 0;
  bar.high = high ? std::ceil(*high) : 1;
  // A single half-life of exactly 1 s gives 0 for both ends; widening the bar avoids dividing by
  // zero below.
  if (bar.high <= bar.low) bar.high = bar.low + 1;
  bar.unit = "log10 s";
  bar.ticks = decade_ticks(bar.low, bar.high);
  Counted legend;
  const std::size_t stable = legend.add(kStable, "stable");
  const std::size_t unknown = legend.add(kUnknown, "unknown");
  for (std::size_t id = 0; id < table.size(); ++id) {
    // A usable half-life wins over the stable flag; that flag is asked only when there is no
    // logarithm.
    if (!std::isnan(logs[id])) {
      c.colours.push_back(viridis((logs[id] - bar.low) / (bar.high - bar.low)));
    } else if (table[id].stable) {
      c.colours.push_back(kStable);
      ++legend.entries[stable].count;
    } else {
      c.colours.push_back(kUnknown);
      ++legend.entries[unknown].count;
    }
  }
  c.legend.bar = bar;
  return with_legend(std::move(c), std::move(legend));
}

// Sorts each record into one legend entry and takes the colour from that entry, so picture and
// legend cannot differ.
Colouring decay_mode(const Table& table) {
  Colouring c;
  c.legend.title = "decay mode (largest branch)";
  Counted legend;
  const std::size_t stable = legend.add(kStable, "stable");
  const std::size_t alpha = legend.add({250, 215, 30}, "\xce\xb1");
  const std::size_t minus = legend.add({70, 130, 230}, "\xce\xb2\xe2\x88\x92");
  const std::size_t plus = legend.add({225, 70, 70}, "\xce\xb2+ / EC");
  const std::size_t proton = legend.add({245, 145, 40}, "p");
  const std::size_t neutron = legend.add({150, 90, 200}, "n");
  const std::size_t fission = legend.add({60, 170, 80}, "SF");
  const std::size_t isomeric = legend.add({235, 235, 235}, "IT");
  const std::size_t other = legend.add({230, 120, 190}, "other");
  const std::size_t unknown = legend.add(kUnknown, "unknown");
  for (const Record& r : table.records()) {
    std::size_t entry = unknown;
    const DecayBranch* largest = r.decay.largest_branch();
    // Without a branch, an abundance counts as stable only if nothing in the decay field was left
    // unread; otherwise the record stays unknown.
    if (r.stable || (!largest && r.decay.abundance && r.decay.unread.empty())) {
      entry = stable;
    } else if (largest) {
      // There is no default, so a family without a case here would keep `unknown`.
      switch (largest->mode.family) {
        case DecayFamily::kAlpha: entry = alpha; break;
        case DecayFamily::kBetaMinus: entry = minus; break;
        case DecayFamily::kBetaPlus: entry = plus; break;
        case DecayFamily::kProton: entry = proton; break;
        case DecayFamily::kNeutron: entry = neutron; break;
        case DecayFamily::kFission: entry = fission; break;
        case DecayFamily::kIsomeric: entry = isomeric; break;
        case DecayFamily::kCluster: entry = other; break;
      }
    }
    c.colours.push_back(legend.entries[entry].colour);
    ++legend.entries[entry].count;
  }
  return with_legend(std::move(c), std::move(legend));
}

// Spreads the years found in the table over viridis; records without a year get grey and are the
// only ones counted.
Colouring discovery(const Table& table) {
  Colouring c;
  c.legend.title = "discovery year";
  std::optional<int> low, high;
  for (const Record& r : table.records()) {
    if (!r.discovered) continue;
    low = std::min(low.value_or(*r.discovered), *r.discovered);
    high = std::max(high.value_or(*r.discovered), *r.discovered);
  }
  ColourBar bar;
  bar.stops = viridis_stops();
  bar.low = low.value_or(0);
  bar.high = high.value_or(1);
  // If all records share one year, say 1950, the bar becomes 1950 to 1951 and they take its first
  // colour.
  if (bar.high <= bar.low) bar.high = bar.low + 1;
  bar.unit = "year";
  // For 1900 to 2020 the gap is 120 / 7 = 17.1, so the ticks fall every 20 years, with 1920 at 20
  // / 120 = 0.17.
  for (int year : axis_ticks(low.value_or(0), high.value_or(1), (bar.high - bar.low) / 7)) {
    bar.ticks.push_back({(year - bar.low) / (bar.high - bar.low), std::to_string(year)});
  }
  Counted legend;
  const std::size_t none = legend.add(kUnknown, "no year");
  for (const Record& r : table.records()) {
    if (r.discovered) {
      c.colours.push_back(viridis((*r.discovered - bar.low) / (bar.high - bar.low)));
    } else {
      c.colours.push_back(kUnknown);
      ++legend.entries[none].count;
    }
  }
  c.legend.bar = bar;
  return with_legend(std::move(c), std::move(legend));
}

std::size_t index_of(View view) { return static_cast<std::size_t>(view); }

}  // namespace

View next_view(View view) { return kViews[(index_of(view) + 1) % kViewCount]; }
// Adding kViewCount - 1 steps back without an unsigned value going below zero: from index 0, 3 % 4
// is 3, the last view.
View previous_view(View view) { return kViews[(index_of(view) + kViewCount - 1) % kViewCount]; }
std::string_view view_title(View view) { return kNames[index_of(view)].title; }
std::string_view view_name(View view) { return kNames[index_of(view)].name; }

// Accepts only the exact short name, case included; a title such as "old picture" gives nullopt.
std::optional<View> view_named(std::string_view name) {
  for (View view : kViews) {
    if (view_name(view) == name) return view;
  }
  return std::nullopt;
}

Rgb viridis(double t) {
  // The negated test also sends NaN to 0, which would otherwise reach the index conversion.
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  const double at = t * (kViridis.size() - 1);
  // Capped at the last but one stop so that i + 1 exists: t = 1 gives i = 7 and f = 1, the last
  // stop. For t = 0.3, at is 2.4, so red is 59 + (44 - 59) * 0.4 = 53.
  const auto i = std::min(static_cast<std::size_t>(at), kViridis.size() - 2);
  const double f = at - static_cast<double>(i);
  auto mix = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
  };
  const Rgb &a = kViridis[i], &b = kViridis[i + 1];
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

Colouring colour_records(const Table& table, View view) {
  Colouring c;
  switch (view) {
    case View::kOldGrey: c = old_picture(table); break;
    case View::kHalfLife: c = half_life(table); break;
    case View::kDecayMode: c = decay_mode(table); break;
    case View::kDiscovery: c = discovery(table); break;
  }
  // Set after the switch, because the assignments there replace the whole object, including its
  // view.
  c.view = view;
  return c;
}

}  // namespace ornavel::explorer
