#pragma once
// Following a decay chain: from a record, the daughter of each step by the
// largest branch of field 8, found by Z and N (fields 4 and 5), until a
// stable record, a daughter the table does not hold, a loop or a record
// without a decay to follow.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "explorer/explorer_table.hpp"

namespace ornavel::explorer {

struct ChainStep {
  std::size_t parent = 0;           // record id
  DecayBranch branch;               // the largest branch, which the step follows
  std::optional<std::size_t> daughter;  // none at a missing daughter or for no single daughter
  int daughter_z = 0, daughter_n = 0;   // where it was looked for
};

enum class ChainEnd : std::uint8_t {
  kStable,      // the last record is stable (unit st, or an abundance and no decay)
  kMissing,     // the last step's daughter is not in the table
  kLoop,        // the last step's daughter is a record seen before
  kNoDecay,     // the last record has no decay the explorer can read
  kNoDaughter,  // the last step has no single daughter (fission, a choice of clusters)
  kNoNumbers,   // the last record's fields 4 and 5 are not whole numbers
};

struct DecayChain {
  std::size_t start = 0;
  std::vector<ChainStep> steps;
  ChainEnd end = ChainEnd::kNoDecay;
  // The record the chain ends on (the last daughter found, or the start).
  std::size_t last = 0;
};

// At most one step a record of the table, so it always ends.
DecayChain follow_chain(const Table& table, std::size_t start);

// One line a step, "238U\tα\t234Th\t4.463e9 y" (parent, mode, daughter,
// parent's half-life), then one line for the end: "206Pb\tstable",
// "(Z=3, N=1)\tnot in the table", "... loop", "... no decay to follow".
std::string chain_text(const Table& table, const DecayChain& chain);

}  // namespace ornavel::explorer
