#pragma once
// Field 8 of the table, the decay modes, in the form the shipped table writes
// them: entries separated by ';', each a mode followed by its branching in
// percent ("A=100", "B-=97.59 12", "B+~100", "SF<2.6e-6", "B-n ?", "p=?",
// "A=0.07#"), "IS=99.2742 10" an abundance and not a decay, and before them
// all an optional mark of the half-life ("# ", "~ ", "< ", "> ", "># ").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ornavel::explorer {

// The family a mode belongs to, which is what the decay-mode view colours.
enum class DecayFamily : std::uint8_t {
  kAlpha,      // A
  kBetaMinus,  // B-, 2B-, and the beta-delayed B-n, B-2n, B-p, B-A ...
  kBetaPlus,   // B+, EC, e+, 2B+, EC+B+ and the delayed B+p, B+2p, B+A ...
  kProton,     // p, 2p, 3p
  kNeutron,    // n, 2n, 3n
  kFission,    // SF, and B-SF / B+SF
  kIsomeric,   // IT
  kCluster,    // a nucleus emitted whole: 14C, 24Ne, 28Mg+30Mg ...
};

// One mode as written, and what it makes of the nucleus.
struct DecayMode {
  std::string text;     // "B-2n", as in the table
  DecayFamily family;
  // The daughter's Z and N less the parent's; none when there is no single
  // daughter (fission, a choice of clusters).
  bool has_daughter = false;
  int dz = 0, dn = 0;
  // "α", "β−", "β+", "EC", "2β−", "β−n", "p", "SF", "IT", "14C" ...: the
  // mode for people.
  std::string shown;
};

// A mode's text alone ("A", "B-n", "2p", "24Ne"); none when it is not one.
std::optional<DecayMode> parse_mode(std::string_view text);

struct DecayBranch {
  enum class Relation : std::uint8_t {
    kEqual,    // =
    kAbout,    // ~
    kBelow,    // <
    kAbove,    // >
    kUnknown,  // "?": the mode is seen, its share is not known
  };
  DecayMode mode;
  Relation relation = Relation::kUnknown;
  std::optional<double> percent;  // none with kUnknown
  bool estimated = false;         // '#' after the value: from systematics
  std::string text;               // the entry as written, blanks trimmed
};

struct DecayModes {
  std::string half_life_marks;      // "#", "~", "<", ">", "><#" ... before the entries
  std::optional<double> abundance;  // IS=, in percent
  std::vector<DecayBranch> branches;  // the decays, in the order written
  std::vector<std::string> unread;    // entries that are neither a decay nor an abundance
  // The branch that decides the colour and the chain: the first when its
  // share is not given (the table names the strongest first), otherwise the
  // largest share (the first of equal ones). None without branches.
  std::optional<std::size_t> largest;

  const DecayBranch* largest_branch() const { return largest ? &branches[*largest] : nullptr; }
  // Every entry read: no unread ones.
  bool fully_read() const { return unread.empty(); }
};

DecayModes parse_decay_modes(std::string_view field);

// "α 100%", "β− ~100%", "EC ?", "SF <2.6e-6%": one branch for people.
std::string shown_branch(const DecayBranch& branch);

}  // namespace ornavel::explorer
