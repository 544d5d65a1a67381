/*
 * Follows a record's largest decay branch from daughter to daughter within one table and writes
 * the result as tab-separated text. follow_chain() collects the steps and the reason it stopped;
 * chain_text() turns each step into a line and the reason into a closing one, and needs the same
 * table, since a chain holds record ids rather than names.
 */
#include "explorer/decay_chain.hpp"

#include "explorer/panel.hpp"

namespace ornavel::explorer {
namespace {

std::string named(const Table& table, std::size_t id) {
  const Record& r = table[id];
  return r.name.empty() ? "record " + std::to_string(r.number) : r.name;
}

// A stable record: unit st, or an abundance and no decay.
bool is_stable(const Record& r) { return r.stable || (r.decay.branches.empty() && r.decay.abundance); }

}  // namespace

// `start` must be a valid record id. Each pass marks a record not seen before, so the loop ends
// after at most table.size() passes.
DecayChain follow_chain(const Table& table, std::size_t start) {
  DecayChain chain;
  chain.start = chain.last = start;
  std::vector<bool> seen(table.size());
  std::size_t at = start;
  for (;;) {
    seen[at] = true;
    chain.last = at;
    const Record& r = table[at];
    if (is_stable(r)) {
      chain.end = ChainEnd::kStable;
      return chain;
    }
    const DecayBranch* branch = r.decay.largest_branch();
    if (branch == nullptr) {
      chain.end = ChainEnd::kNoDecay;
      return chain;
    }
    // Tested after the branch, so missing numbers are reported only when there is a decay to
    // follow.
    if (!r.z || !r.n) {
      chain.end = ChainEnd::kNoNumbers;
      return chain;
    }
    ChainStep step;
    step.parent = at;
    step.branch = *branch;
    if (!branch->mode.has_daughter) {
      // The step is kept without a daughter, so the text still shows the decay mode.
      chain.steps.push_back(std::move(step));
      chain.end = ChainEnd::kNoDaughter;
      return chain;
    }
    // A mode with dz = -2 and dn = -2 takes Z = 92, N = 146 to Z = 90, N = 144.
    step.daughter_z = *r.z + branch->mode.dz;
    step.daughter_n = *r.n + branch->mode.dn;
    step.daughter = table.find_nuclide(step.daughter_z, step.daughter_n);
    // Copied out first, because the step is moved from on the next line.
    const std::optional<std::size_t> next = step.daughter;
    chain.steps.push_back(std::move(step));
    if (!next) {
      chain.end = ChainEnd::kMissing;
      return chain;
    }
    // The step that closes the loop is already stored; `last` then names the record met again, not
    // the parent.
    if (seen[*next]) {
      chain.end = ChainEnd::kLoop;
      chain.last = *next;
      return chain;
    }
    at = *next;
  }
}

std::string chain_text(const Table& table, const DecayChain& chain) {
  std::string text;
  for (const ChainStep& step : chain.steps) {
    // The daughter's name if the table has it, its numbers if it does not, and "-" when the mode
    // has none.
    std::string daughter = step.daughter ? named(table, *step.daughter)
                           : step.branch.mode.has_daughter
                               ? "(Z=" + std::to_string(step.daughter_z) + ", N=" + std::to_string(step.daughter_n) + ")"
                               : "-";
    text += named(table, step.parent) + "\t" + step.branch.mode.shown + "\t" + daughter + "\t" +
            shown_half_life(table[step.parent]) + "\n";
  }
  const std::string last = named(table, chain.last);
  switch (chain.end) {
    case ChainEnd::kStable: text += last + "\tstable\n"; break;
    case ChainEnd::kMissing: {
      // There is a last step here: kMissing is set only after one was stored.
      const ChainStep& step = chain.steps.back();
      text += "(Z=" + std::to_string(step.daughter_z) + ", N=" + std::to_string(step.daughter_n) +
              ")\tnot in the table\n";
      break;
    }
    case ChainEnd::kLoop: text += last + "\tseen before: a loop\n"; break;
    case ChainEnd::kNoDecay: text += last + "\tno decay to follow\n"; break;
    case ChainEnd::kNoDaughter: text += last + "\tno single daughter\n"; break;
    case ChainEnd::kNoNumbers: text += last + "\tno whole Z and N in fields 4 and 5\n"; break;
  }
  return text;
}

}  // namespace ornavel::explorer
