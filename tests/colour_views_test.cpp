// The colour views and their legends over the shipped table.
#include "explorer/colour_views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

// Colours the shipped table once per view and checks both halves of the result: the colour at each
// record's index and the legend that explains it. Expected values are mostly recomputed from the
// same records instead of being typed in, so a colour is compared with a legend entry, an old grey
// or a position on the viridis map. The small lookups here dereference without checking, so a test
// may name only nuclides that the table holds.
const Table& shipped() { return testing::shipped_explorer_table(); }

const Record& nuclide(int z, int n) { return shipped()[*shipped().find_nuclide(z, n)]; }
std::size_t id_of(int z, int n) { return *shipped().find_nuclide(z, n); }

// An absent label counts as 0, so a test that expects 0 accepts a missing entry as well as an
// empty one.
std::size_t entry_count(const Legend& legend, std::string_view label) {
  for (const LegendEntry& e : legend.entries) {
    if (e.label == label) return e.count;
  }
  return 0;
}

// An absent label gives nullopt, which equals no Rgb, so a comparison against a missing entry
// fails.
std::optional<Rgb> entry_colour(const Legend& legend, std::string_view label) {
  for (const LegendEntry& e : legend.entries) {
    if (e.label == label) return e.colour;
  }
  return std::nullopt;
}

TEST(ColourViews, CycleAndNames) {
  View view = View::kOldGrey;
  for (std::size_t i = 0; i < kViewCount; ++i) {
    EXPECT_EQ(previous_view(next_view(view)), view);
    EXPECT_EQ(view_named(view_name(view)), view);
    view = next_view(view);
  }
  EXPECT_EQ(view, View::kOldGrey);
  EXPECT_EQ(next_view(View::kOldGrey), View::kHalfLife);
  EXPECT_EQ(previous_view(View::kOldGrey), View::kDiscovery);
  EXPECT_FALSE(view_named("Grey"));
}

TEST(ColourViews, TheOldPictureExactly) {
  const Colouring c = colour_records(shipped(), View::kOldGrey);
  ASSERT_EQ(c.colours.size(), shipped().size());
  for (std::size_t id = 0; id < shipped().size(); ++id) EXPECT_EQ(c.colours[id], shipped()[id].old_rgb);
  ASSERT_TRUE(c.legend.bar);
  ASSERT_EQ(c.legend.bar->stops.size(), 64u);
  // Grey 40 holds 238U's half-life, so its stop spans its logarithm.
  const double l = std::log10(*nuclide(92, 146).seconds);
  // The fraction along the bar times its 64 stops, cut to an integer, is the stop's index. With
  // the ends -10 and 32 2/3 used in the tick check below, 1.4e17 s has logarithm 17.15 and gives
  // 27.15 / 42.67 * 64 = 40.7, so stop 40.
  const double at = (l - c.legend.bar->low) / (c.legend.bar->high - c.legend.bar->low) * 64;
  EXPECT_EQ(static_cast<int>(at), 40);
  EXPECT_EQ(c.legend.bar->stops[40], nuclide(92, 146).old_rgb);
  std::size_t stable = 0, unknown = 0;
  for (const Record& r : shipped().records()) {
    stable += r.stable;
    unknown += r.unknown_half_life;
  }
  EXPECT_EQ(entry_count(c.legend, "stable (st)"), stable);
  EXPECT_EQ(entry_count(c.legend, "unknown (un)"), unknown);
  EXPECT_EQ(entry_colour(c.legend, "unknown (un)"), (Rgb{255, 0, 0}));
  EXPECT_EQ(entry_count(c.legend, "not drawn: the reading stopped"), 0u);  // only entries that colour something
  ASSERT_FALSE(c.legend.bar->ticks.empty());
  EXPECT_EQ(c.legend.bar->ticks.front().label, "10⁻¹⁰ s");  // grey 0 begins there
  // The logarithm of 1 s is 0, ten decades above the low end, so its tick stands at 10 / 42.67,
  // about 0.234.
  EXPECT_TRUE(std::any_of(c.legend.bar->ticks.begin(), c.legend.bar->ticks.end(),
                          [](const Tick& t) { return t.label == "1 s" && std::fabs(t.at - 10 / (32 + 2 / 3.0 + 10)) < 1e-9; }));
  for (const Tick& t : c.legend.bar->ticks) {
    EXPECT_GE(t.at, 0);
    EXPECT_LE(t.at, 1);
  }
}

TEST(ColourViews, HalfLifeOnViridis) {
  EXPECT_EQ(viridis(0), (Rgb{68, 1, 84}));
  EXPECT_EQ(viridis(1), (Rgb{253, 231, 37}));
  // Positions outside 0 to 1 take the nearer end of the map, and NaN takes the low end.
  EXPECT_EQ(viridis(-3), viridis(0));
  EXPECT_EQ(viridis(7), viridis(1));
  EXPECT_EQ(viridis(std::nan("")), viridis(0));

  const Colouring c = colour_records(shipped(), View::kHalfLife);
  ASSERT_TRUE(c.legend.bar);
  const ColourBar& bar = *c.legend.bar;
  // The bar spans whole decades around every half-life.
  for (const Record& r : shipped().records()) {
    // A missing or zero half-life has no finite logarithm to place on the bar.
    if (!r.seconds || !(*r.seconds > 0)) continue;
    EXPECT_GE(std::log10(*r.seconds), bar.low);
    EXPECT_LE(std::log10(*r.seconds), bar.high);
  }
  // Longer lives further along the map: 3H (12 y) past 1n (10 min), 238U past both.
  auto along = [&](int z, int n) {
    return (std::log10(*nuclide(z, n).seconds) - bar.low) / (bar.high - bar.low);
  };
  EXPECT_EQ(c.colours[id_of(92, 146)], viridis(along(92, 146)));
  EXPECT_LT(along(0, 1), along(1, 2));
  EXPECT_EQ(c.colours[id_of(82, 124)], *entry_colour(c.legend, "stable"));
  EXPECT_GT(entry_count(c.legend, "stable"), 200u);
  EXPECT_GT(entry_count(c.legend, "unknown"), 0u);
}

TEST(ColourViews, DecayModeByTheLargestBranch) {
  const Colouring c = colour_records(shipped(), View::kDecayMode);
  const struct {
    int z, n;
    std::string_view entry;
  } cases[] = {
      {92, 146, "α"},        {1, 2, "β−"},     {0, 1, "β−"},    {27, 33, "β−"},
      {6, 5, "β+ / EC"},     {82, 124, "stable"}, {98, 156, "SF"}, {4, 4, "α"},
      {3, 1, "p"},           {2, 8, "n"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c.colours[id_of(k.z, k.n)], entry_colour(c.legend, k.entry)) << k.z << "," << k.n << " " << k.entry;
  }
  std::size_t total = 0;
  for (const LegendEntry& e : c.legend.entries) {
    std::cout << e.label << ": " << e.count << "\n";
    // The sum equals the table's size, so a record left out of the legend shows up here.
    total += e.count;
  }
  EXPECT_EQ(total, shipped().size());
  EXPECT_FALSE(c.legend.bar);
}

TEST(ColourViews, DiscoveryYear) {
  const Colouring c = colour_records(shipped(), View::kDiscovery);
  ASSERT_TRUE(c.legend.bar);
  std::size_t without = 0;
  int first = 3000, last = 0;
  for (const Record& r : shipped().records()) {
    without += !r.discovered;
    // A record without a year falls back to the running value and so moves neither end.
    first = std::min(first, r.discovered.value_or(first));
    last = std::max(last, r.discovered.value_or(last));
  }
  EXPECT_EQ(c.legend.bar->low, first);
  EXPECT_EQ(c.legend.bar->high, last);
  EXPECT_EQ(entry_count(c.legend, "no year"), without);
  // 1896.0 forces a floating division; with whole numbers the fraction would be cut to 0.
  EXPECT_EQ(c.colours[id_of(92, 146)], viridis((1896.0 - first) / (last - first)));
  for (const Tick& t : c.legend.bar->ticks) EXPECT_EQ(std::stoi(t.label) % 10, 0) << t.label;
}

}  // namespace
}  // namespace ornavel::explorer
