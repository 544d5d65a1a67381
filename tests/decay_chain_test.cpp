// Decay chains by the largest branch: the uranium series of the shipped
// table step by step, and each way a chain ends.
#include "explorer/decay_chain.hpp"

#include <gtest/gtest.h>

#include "explorer/search.hpp"
#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

// Follows chains from a start record and checks three things: the steps taken, the reason the
// chain ended and the printed text. The first two tests turn a nuclide's name into a record index
// with found and hand that index to follow_chain, while the last starts at index 0 directly. After
// a search without a match found records the failure and answers 0, so its caller carries on with
// the first record instead of reading an empty list.
std::size_t found(const Table& table, std::string_view query) {
  const SearchResult result = Search(table).find(query);
  EXPECT_FALSE(result.matches.empty()) << query;
  return result.matches.empty() ? 0 : result.matches.front();
}

TEST(DecayChain, TheUraniumSeriesTo206Pb) {
  const Table& table = testing::shipped_explorer_table();
  const DecayChain chain = follow_chain(table, found(table, "238U"));
  const struct {
    std::string_view parent, mode, daughter;
  } steps[] = {
      {"238U", "A", "234Th"},   {"234Th", "B-", "234Pa"}, {"234Pa", "B-", "234U"},   {"234U", "A", "230Th"},
      {"230Th", "A", "226Ra"},  {"226Ra", "A", "222Rn"},  {"222Rn", "A", "218Po"},  {"218Po", "A", "214Pb"},
      {"214Pb", "B-", "214Bi"}, {"214Bi", "B-", "214Po"}, {"214Po", "A", "210Pb"},  {"210Pb", "B-", "210Bi"},
      {"210Bi", "B-", "210Po"}, {"210Po", "A", "206Pb"},
  };
  // The loop below indexes chain.steps by the length of the expected list, so a chain of another
  // length has to end the test here.
  ASSERT_EQ(chain.steps.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const ChainStep& step = chain.steps[i];
    EXPECT_EQ(table[step.parent].name, steps[i].parent) << i;
    EXPECT_EQ(step.branch.mode.text, steps[i].mode) << i;
    // The daughter is optional and is dereferenced just below and again in the next turn as
    // steps[i - 1], so an absent one ends the test first.
    ASSERT_TRUE(step.daughter) << i;
    EXPECT_EQ(table[*step.daughter].name, steps[i].daughter) << i;
    if (i > 0) {
      EXPECT_EQ(step.parent, *chain.steps[i - 1].daughter);
    }
  }
  EXPECT_EQ(chain.end, ChainEnd::kStable);
  EXPECT_EQ(table[chain.last].name, "206Pb");

  const std::string text = chain_text(table, chain);
  EXPECT_TRUE(text.starts_with("238U\tα\t234Th\t4.463e9 y\n234Th\tβ−\t234Pa\t24.107 d\n")) << text;
  EXPECT_TRUE(text.ends_with("210Po\tα\t206Pb\t138.376 d\n206Pb\tstable\n")) << text;
}

TEST(DecayChain, EachWayAChainEnds) {
  std::string t(testing::kExplorerHeader);
  // row = 20 - Z, column = 2 + N
  for (const char* line : {
           "8Be,16,6,4,4,1,s,\"A=100\",,",          // its daughter 4He is missing
           "6He,18,6,2,4,1,s,\"B-=100\",,",         // to 6Li, which loops back
           "6Li,17,5,3,3,1,s,\"B+=100\",,",
           "5Li,17,4,3,2,1,s,\"p=100\",,",          // to 4He: not here either
           "9Li,17,8,3,6,1,s,\"SF=100\",,",         // no single daughter
           "7Li,17,6,3,4,-,st,\"IS=92.41 4\",,",    // stable
           "8Li,17,7,3,5,1,s,\"B-=100\",,",         // 8Be, then 4He missing
           "10Li,17,9,3,7,1,s,\"B- ?;x\",,",        // an unknown share still leads
           "11Li,17,10,3,8,1,s,\"what\",,",         // nothing to follow
       }) {
    t += std::string(line) + "\r\n";
  }
  const Table table = testing::explorer_table_of(t);
  ASSERT_EQ(table.size(), 9u);
  ASSERT_TRUE(table.axes().nuclides);
  // A step counts even when its daughter is not found or does not exist. 6He (Z=2, N=4) goes by B-
  // to Z=3, N=3, which is 6Li, and B+ leads back to Z=2, N=4: two steps, then the loop. 10Li (Z=3,
  // N=7) goes to Z=4, N=6, which no row has, so that step is its only one.
  const struct {
    std::string_view start;
    std::size_t steps;
    ChainEnd end;
    std::string_view last_line;
  } cases[] = {
      {"8Be", 1, ChainEnd::kMissing, "(Z=2, N=2)\tnot in the table\n"},
      {"6He", 2, ChainEnd::kLoop, "6He\tseen before: a loop\n"},
      {"9Li", 1, ChainEnd::kNoDaughter, "9Li\tno single daughter\n"},
      {"7Li", 0, ChainEnd::kStable, "7Li\tstable\n"},
      {"8Li", 2, ChainEnd::kMissing, "(Z=2, N=2)\tnot in the table\n"},
      {"10Li", 1, ChainEnd::kMissing, "(Z=4, N=6)\tnot in the table\n"},
      {"11Li", 0, ChainEnd::kNoDecay, "11Li\tno decay to follow\n"},
  };
  for (const auto& c : cases) {
    const DecayChain chain = follow_chain(table, found(table, c.start));
    EXPECT_EQ(chain.steps.size(), c.steps) << c.start;
    EXPECT_EQ(chain.end, c.end) << c.start;
    EXPECT_TRUE(chain_text(table, chain).ends_with(c.last_line)) << chain_text(table, chain);
  }
}

TEST(DecayChain, FieldsFourAndFiveMustBeWholeNumbers) {
  const Table table = testing::explorer_table_of(std::string(testing::kExplorerHeader) +
                                                 "a,1,1,2.5,3,1,s,\"A=100\",,\r\n");
  // One value of 2.5 for Z is enough to deny the table its nuclide axes. The chain then ends
  // before its first step, although the record has A=100 to follow.
  EXPECT_FALSE(table.axes().nuclides);
  const DecayChain chain = follow_chain(table, 0);
  EXPECT_EQ(chain.end, ChainEnd::kNoNumbers);
  EXPECT_TRUE(chain.steps.empty());
}

}  // namespace
}  // namespace ornavel::explorer
