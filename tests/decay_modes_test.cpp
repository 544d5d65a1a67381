// Field 8 read as decay modes: each mode's family and daughter, the shares,
// the half-life's marks, the abundance, the largest branch; and every
// distinct field 8 of the shipped table.
#include "explorer/decay_modes.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

// Feeds texts to the decay parser and compares what it gives back, from a single mode up to a
// whole field. The first test calls parse_mode on one mode at a time, then on texts it must
// refuse. The second calls parse_decay_modes on whole fields, where modes sit in branches beside
// marks, shares and an abundance, and turns single branches into display text with shown_branch.
// The last runs the same field parser over the shipped table, so the hand-picked cases are backed
// by real data.
TEST(DecayModes, ModesAndWhatTheyMakeOfTheNucleus) {
  using F = DecayFamily;
  // dz and dn are what the mode adds to Z and N. B- turns a neutron into a proton, so it gives +1
  // and -1. Particles that follow are taken off after that: B-2n has dn = -1 - 2 = -3, and B-A has
  // dz = 1 - 2 = -1 and dn = -1 - 2 = -3. The cluster 14C takes 6 protons and 14 - 6 = 8 neutrons.
  const struct {
    std::string_view text;
    F family;
    bool has_daughter;
    int dz, dn;
    std::string_view shown;
  } cases[] = {
      {"A", F::kAlpha, true, -2, -2, "α"},
      {"B-", F::kBetaMinus, true, 1, -1, "β−"},
      {"2B-", F::kBetaMinus, true, 2, -2, "2β−"},
      {"B+", F::kBetaPlus, true, -1, 1, "β+"},
      {"2B+", F::kBetaPlus, true, -2, 2, "2β+"},
      {"EC", F::kBetaPlus, true, -1, 1, "EC"},
      {"e+", F::kBetaPlus, true, -1, 1, "e+"},
      {"EC+B+", F::kBetaPlus, true, -1, 1, "EC+β+"},
      {"p", F::kProton, true, -1, 0, "p"},
      {"2p", F::kProton, true, -2, 0, "2p"},
      {"n", F::kNeutron, true, 0, -1, "n"},
      {"2n", F::kNeutron, true, 0, -2, "2n"},
      {"3n", F::kNeutron, true, 0, -3, "3n"},
      {"SF", F::kFission, false, 0, 0, "SF"},
      {"IT", F::kIsomeric, true, 0, 0, "IT"},
      {"B-n", F::kBetaMinus, true, 1, -2, "β−n"},
      {"B-2n", F::kBetaMinus, true, 1, -3, "β−2n"},
      {"B-4n", F::kBetaMinus, true, 1, -5, "β−4n"},
      {"B-p", F::kBetaMinus, true, 0, -1, "β−p"},
      {"B-d", F::kBetaMinus, true, 0, -2, "β−d"},
      {"B-t", F::kBetaMinus, true, 0, -3, "β−t"},
      {"B-A", F::kBetaMinus, true, -1, -3, "β−α"},
      {"B-SF", F::kFission, false, 0, 0, "β−SF"},
      {"B+p", F::kBetaPlus, true, -2, 1, "β+p"},
      {"B+3p", F::kBetaPlus, true, -4, 1, "β+3p"},
      {"B+A", F::kBetaPlus, true, -3, -1, "β+α"},
      {"B+pA", F::kBetaPlus, true, -4, -1, "β+pα"},
      {"B+SF", F::kFission, false, 0, 0, "β+SF"},
      {"14C", F::kCluster, true, -6, -8, "14C"},
      {"24Ne+26Ne", F::kCluster, false, 0, 0, "24Ne+26Ne"},
  };
  for (const auto& c : cases) {
    const std::optional<DecayMode> mode = parse_mode(c.text);
    ASSERT_TRUE(mode) << c.text;
    EXPECT_EQ(mode->family, c.family) << c.text;
    EXPECT_EQ(mode->has_daughter, c.has_daughter) << c.text;
    // Fission and the pair 24Ne+26Ne name no single daughter. The zeros in their rows only fill
    // the columns and are not compared.
    if (c.has_daughter) {
      EXPECT_EQ(mode->dz, c.dz) << c.text;
      EXPECT_EQ(mode->dn, c.dn) << c.text;
    }
    EXPECT_EQ(mode->shown, c.shown) << c.text;
    // The mode keeps the field's own spelling in text, apart from the Greek letters in shown.
    EXPECT_EQ(mode->text, c.text);
  }
  // parse_mode must take the whole text or nothing. A valid start does not help, as in B-x, 2B-n
  // or 24Ne+, and neither does a count of zero, a count on IT or SF, or a lower-case b. IS is
  // refused too, because it introduces an abundance and not a decay.
  for (std::string_view text : {"", "IS", "X", "B", "b-", "2IT", "2SF", "B-x", "2B-n", "B-n2", "14Xx", "4He2",
                                "0p", "24Ne+", "B+-"}) {
    EXPECT_FALSE(parse_mode(text)) << text;
  }
}

TEST(DecayModes, EntriesSharesMarksAndTheLargestBranch) {
  using R = DecayBranch::Relation;
  // largest is an index into branches, not a share. In B-=50;A=60 it is 1, and for two equal
  // shares of 50 the earlier branch wins with 0. The IS entry goes to abundance and takes no place
  // in branches, so A is branch 0 in the first row. Entries that cannot be read go to unread in
  // their order and leave the good ones around them in force.
  const struct {
    std::string_view field;
    std::string_view marks;
    std::optional<double> abundance;
    std::vector<std::string_view> modes;  // the branches' modes, in order
    std::optional<std::size_t> largest;
    std::vector<std::string_view> unread;
  } cases[] = {
      {"IS=99.2742 10;A=100;SF=5.44e-5 7;2B-=2.2e-10 3", "", 99.2742, {"A", "SF", "2B-"}, 0, {}},
      {"IS=100", "", 100, {}, std::nullopt, {}},
      {"", "", std::nullopt, {}, std::nullopt, {}},
      {"# B- ?;B-n ?;B-2n ?", "#", std::nullopt, {"B-", "B-n", "B-2n"}, 0, {}},
      // The first branch without a share is the strongest the table knows.
      {"EC ?;A=3.84 18;SF=0.048 2", "", std::nullopt, {"EC", "A", "SF"}, 0, {}},
      {"B+~100;A ?;B+SF=0.048 2", "", std::nullopt, {"B+", "A", "B+SF"}, 0, {}},
      {"B-=50;A=60", "", std::nullopt, {"B-", "A"}, 1, {}},
      {"A=50;B-=50", "", std::nullopt, {"A", "B-"}, 0, {}},
      {"B-n<31;B-=69", "", std::nullopt, {"B-n", "B-"}, 1, {}},
      {"># B+=100", ">#", std::nullopt, {"B+"}, 0, {}},
      {"# B+ ?; p ?", "#", std::nullopt, {"B+", "p"}, 0, {}},
      {"# B+ ?; B+p ? 2p ?", "#", std::nullopt, {"B+", "B+p", "2p"}, 0, {}},  // a ';' left out
      {"A ?  ;B- ?", "", std::nullopt, {"A", "B-"}, 0, {}},
      {"foo=3;A=5;A=abc;A=5x;=7", "", std::nullopt, {"A"}, 0, {"foo=3", "A=abc", "A=5x", "=7"}},
      {"#B-=100", "", std::nullopt, {}, std::nullopt, {"#B-=100"}},
  };
  for (const auto& c : cases) {
    const DecayModes d = parse_decay_modes(c.field);
    EXPECT_EQ(d.half_life_marks, c.marks) << c.field;
    EXPECT_EQ(d.abundance, c.abundance) << c.field;
    std::vector<std::string_view> modes;
    for (const DecayBranch& b : d.branches) modes.push_back(b.mode.text);
    EXPECT_EQ(modes, c.modes) << c.field;
    EXPECT_EQ(d.largest, c.largest) << c.field;
    // The views let the list compare with the expected one. They own no characters, so d has to
    // stay alive until the comparison is done.
    std::vector<std::string_view> unread(d.unread.begin(), d.unread.end());
    EXPECT_EQ(unread, c.unread) << c.field;
  }

  // An unknown share has no percent at all, while a bound or an approximate share keeps its number
  // and tells its kind through relation. The uncertainty after a number is dropped, so 97.59 12
  // gives 97.59, and so is a bracketed list. A # behind the number sets estimated, unlike the # at
  // the start of a field, which marks the half-life.
  const struct {
    std::string_view entry;
    R relation;
    std::optional<double> percent;
    bool estimated;
    std::string_view shown;
  } shares[] = {
      {"A=100", R::kEqual, 100, false, "α 100%"},
      {"B-=97.59 12", R::kEqual, 97.59, false, "β− 97.59%"},
      {"B+~100", R::kAbout, 100, false, "β+ ~100%"},
      {"SF<2.6e-6", R::kBelow, 2.6e-6, false, "SF <2.6e-06%"},
      {"B-n>7", R::kAbove, 7, false, "β−n >7%"},
      {"B-n ?", R::kUnknown, std::nullopt, false, "β−n ?"},
      {"p=?", R::kUnknown, std::nullopt, false, "p ?"},
      {"A= ?", R::kUnknown, std::nullopt, false, "α ?"},
      {"A=0.07#", R::kEqual, 0.07, true, "α 0.07% (estimated)"},
      {"B-=90[gs=80,m=10]", R::kEqual, 90, false, "β− 90%"},
      {"B+2p=0.15 +12-5", R::kEqual, 0.15, false, "β+2p 0.15%"},
  };
  for (const auto& s : shares) {
    const DecayModes d = parse_decay_modes(s.entry);
    // front() needs a branch to exist, so any other count ends the test here.
    ASSERT_EQ(d.branches.size(), 1u) << s.entry;
    const DecayBranch& b = d.branches.front();
    EXPECT_EQ(b.relation, s.relation) << s.entry;
    EXPECT_EQ(b.percent, s.percent) << s.entry;
    EXPECT_EQ(b.estimated, s.estimated) << s.entry;
    EXPECT_EQ(shown_branch(b), s.shown) << s.entry;
  }
}

// Every distinct field 8 of the shipped table reads whole, and every one
// with a decay names its largest branch.
TEST(DecayModes, EveryDistinctTextOfTheShippedTable) {
  const Table& table = testing::shipped_explorer_table();
  ASSERT_EQ(table.size(), 3558u);
  std::set<std::string> texts;
  // The set drops repeated texts, so each spelling is parsed once however many records share it.
  for (const Record& r : table.records()) texts.insert(r.modes);
  std::size_t whole = 0, with_decay = 0, abundance_only = 0, empty = 0;
  for (const std::string& text : texts) {
    const DecayModes d = parse_decay_modes(text);
    EXPECT_TRUE(d.fully_read()) << text << ": not read: " << (d.unread.empty() ? "" : d.unread.front());
    whole += d.fully_read();
    // The order of the tests decides the count: a text with both a decay and an abundance counts
    // as with_decay only. Each text lands in exactly one of the three counters, so together they
    // add up to texts.size().
    if (!d.branches.empty()) {
      ++with_decay;
      EXPECT_TRUE(d.largest) << text;
    } else if (d.abundance) {
      ++abundance_only;
    } else {
      ++empty;
    }
  }
  std::cout << texts.size() << " distinct texts: " << whole << " read whole, " << with_decay << " with a decay, "
            << abundance_only << " an abundance only, " << empty << " empty\n";
  // This number belongs to the shipped table's data and changes when a record brings in a new
  // field 8 or the last use of one goes. The other counts are only printed.
  EXPECT_EQ(texts.size(), 1389u);
}

}  // namespace
}  // namespace ornavel::explorer
