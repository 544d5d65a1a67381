/*
 * Turns the text of a decay-mode field into branches, each with its share and its change of Z and
 * N, and picks the one to follow. parse_decay_modes takes off the half-life marks, cuts the field
 * into entries and splits each into a mode and a share. parse_mode then reads the mode, trying
 * whole nuclei before counted particles, and leaves what follows a beta decay to take_delayed. An
 * entry that cannot be read goes to the unread list and does not fail the field. The functions
 * share no state, and shown_branch turns a parsed branch back into text.
 */
#include "explorer/decay_modes.hpp"

#include <charconv>
#include <cstdio>

#include "explorer/elements.hpp"

namespace ornavel::explorer {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A leading count ("2" of "2p"); 1 without one, 0 for none that is sound.
int take_count(std::string_view& text) {
  int count = 0;
  std::size_t i = 0;
  // The bound stops the loop once count reaches 100, so a long run of digits cannot overflow.
  // Digits left over then match no mode and the caller rejects the text.
  for (; i < text.size() && is_digit(text[i]) && count < 100; ++i) count = count * 10 + (text[i] - '0');
  if (i == 0) return 1;
  text.remove_prefix(i);
  return count;
}

// z and n are the protons and neutrons the particle carries away. Both are 0 for SF, which leaves
// no single daughter.
struct Particle {
  std::string_view text;
  int z, n;
  std::string_view shown;
};
// What a nucleus can give off after a beta decay, longest text first.
constexpr Particle kParticles[] = {
    {"SF", 0, 0, "SF"}, {"p", 1, 0, "p"}, {"n", 0, 1, "n"}, {"d", 1, 1, "d"}, {"t", 1, 2, "t"}, {"A", 2, 2, "\xce\xb1"},
};

// The particles after a beta decay ("2n", "pA", "SF"): adds what they take
// to the mode; false when the text holds anything else.
bool take_delayed(std::string_view text, DecayMode& mode) {
  // Each round takes one count and one particle, so "pA" needs two. For "B-2n" the mode comes in
  // with dz = 1 and dn = -1 and leaves with dn = -1 - 2 * 1 = -3.
  while (!text.empty()) {
    const int count = take_count(text);
    if (count == 0 || text.empty()) return false;
    const Particle* found = nullptr;
    for (const Particle& p : kParticles) {
      if (text.substr(0, p.text.size()) == p.text) {
        found = &p;
        break;
      }
    }
    if (found == nullptr) return false;
    text.remove_prefix(found->text.size());
    // Fission has to come last, so text after it makes the mode unreadable. dz and dn keep what
    // the steps before it gave, which is why has_daughter must be checked before they are used.
    if (found->text == "SF") {
      mode.family = DecayFamily::kFission;
      mode.has_daughter = false;
      mode.shown += "SF";
      return text.empty();
    }
    mode.dz -= count * found->z;
    mode.dn -= count * found->n;
    if (count > 1) mode.shown += std::to_string(count);
    mode.shown += found->shown;
  }
  return true;
}

// "14C": the nucleus of a mass number and an element; its Z and N.
bool read_cluster(std::string_view text, int& z, int& n) {
  int mass = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]) && mass < 1000; ++i) mass = mass * 10 + (text[i] - '0');
  if (i == 0 || i == text.size()) return false;
  const std::optional<Element> e = find_element(text.substr(i));
  // find_element ignores letter case, so the exact symbol is required here: "2p" would otherwise
  // be taken for phosphorus. "2n" finds the neutron and is refused for Z = 0. Both are then read
  // as counted particles. z and n are written only on success: "14C" gives 6 and 8.
  if (!e || e->z == 0 || text.substr(i) != e->symbol || mass <= e->z) return false;
  z = e->z;
  n = mass - e->z;
  return true;
}

}  // namespace

std::optional<DecayMode> parse_mode(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  DecayMode mode;
  mode.text = std::string(text);

  // Needs a case of its own, because the test for "EC" further down accepts only that exact text.
  if (text == "EC+B+") {  // the two together, as one branch
    mode.family = DecayFamily::kBetaPlus;
    mode.has_daughter = true;
    mode.dz = -1;
    mode.dn = 1;
    mode.shown = "EC+\xce\xb2+";
    return mode;
  }
  // A nucleus emitted whole, or a choice of them ("24Ne+26Ne").
  if (is_digit(text.front())) {
    int z = 0, n = 0;
    if (read_cluster(text, z, n)) {
      mode.family = DecayFamily::kCluster;
      mode.has_daughter = true;
      mode.dz = -z;
      mode.dn = -n;
      mode.shown = mode.text;
      return mode;
    }
    // A '+' with a digit after it separates clusters, while the one in "2B+" ends the text and
    // belongs to the mode. One part that is not a cluster rejects the whole text.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos && plus + 1 < text.size() &&
                                                 is_digit(text[plus + 1])) {
      for (std::string_view rest = text; !rest.empty();) {
        const std::size_t at = rest.find('+');
        if (!read_cluster(rest.substr(0, at), z, n)) return std::nullopt;
        rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
      }
      mode.family = DecayFamily::kCluster;
      mode.has_daughter = false;
      mode.shown = mode.text;
      return mode;
    }
  }

  std::string_view rest = text;
  const int count = take_count(rest);
  if (count == 0 || rest.empty()) return std::nullopt;
  const std::string times = count > 1 ? std::to_string(count) : "";
  mode.has_daughter = true;
  // Sets the family and multiplies the change of a single decay by the count: "2B-" gives dz = 2
  // and dn = -2.
  auto base = [&](DecayFamily family, int dz, int dn, std::string shown) {
    mode.family = family;
    mode.dz = count * dz;
    mode.dn = count * dn;
    mode.shown = times + shown;
  };
  if (rest == "A") {
    base(DecayFamily::kAlpha, -2, -2, "\xce\xb1");
  } else if (rest == "p") {
    base(DecayFamily::kProton, -1, 0, "p");
  } else if (rest == "n") {
    base(DecayFamily::kNeutron, 0, -1, "n");
  } else if (rest == "EC") {
    base(DecayFamily::kBetaPlus, -1, 1, "EC");
  } else if (rest == "e+") {
    base(DecayFamily::kBetaPlus, -1, 1, "e+");
  } else if (rest == "IT" && count == 1) {
    base(DecayFamily::kIsomeric, 0, 0, "IT");
  } else if (rest == "SF" && count == 1) {
    base(DecayFamily::kFission, 0, 0, "SF");
    mode.has_daughter = false;
  } else if (rest.substr(0, 2) == "B-" || rest.substr(0, 2) == "B+") {
    const bool minus = rest[1] == '-';
    base(minus ? DecayFamily::kBetaMinus : DecayFamily::kBetaPlus, minus ? 1 : -1, minus ? -1 : 1,
         minus ? "\xce\xb2\xe2\x88\x92" : "\xce\xb2+");
    // Particles given off after the decay: only after a single one.
    if (rest.size() > 2 && (count != 1 || !take_delayed(rest.substr(2), mode))) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return mode;
}

DecayModes parse_decay_modes(std::string_view field) {
  DecayModes modes;
  // The half-life's marks: "#", "~", "<", ">" before the first space.
  std::size_t marks = 0;
  while (marks < field.size() && std::string_view("#~<>").find(field[marks]) != std::string_view::npos) ++marks;
  // Marks count only when a blank or the end of the field follows; otherwise the characters stay
  // part of the first entry.
  if (marks > 0 && (marks == field.size() || field[marks] == ' ')) {
    modes.half_life_marks = std::string(field.substr(0, marks));
    field.remove_prefix(marks);
  }

  for (std::string_view rest = field; !rest.empty();) {
    // An entry ends at ';', or after an unknown share followed by a blank
    // ("B+p ? 2p ?": two entries whose ';' is missing).
    std::size_t end = rest.find(';'), next = end == std::string_view::npos ? end : end + 1;
    // In "B+p ? 2p ?" the '?' at index 4 has text after it, so end and next both become 5: no
    // separator is skipped here, unlike after a ';'. If only blanks follow up to the ';', the
    // entry keeps its normal end.
    for (std::size_t q = rest.find("? "); q != std::string_view::npos && q < end; q = rest.find("? ", q + 1)) {
      if (trimmed(rest.substr(q + 1, end == std::string_view::npos ? end : end - q - 1)).empty()) break;
      end = next = q + 1;
      break;
    }
    const std::string_view entry = trimmed(rest.substr(0, end));
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);
    // Doubled or trailing ';' give empty entries, which are dropped and not reported as unread.
    if (entry.empty()) continue;

    // "B-=97.59 12" splits into "B-" and "=97.59 12", and "B-n ?" into "B-n" and " ?". A bare mode
    // leaves the value empty and its relation at kUnknown.
    const std::size_t end_of_mode = entry.find_first_of("=~<> ?");
    const std::string_view mode_text = entry.substr(0, end_of_mode);
    std::string_view value = end_of_mode == std::string_view::npos ? std::string_view{} : entry.substr(end_of_mode);

    DecayBranch branch;
    branch.text = std::string(entry);
    bool read = true;
    if (!value.empty()) {
      switch (value.front()) {
        case '=': branch.relation = DecayBranch::Relation::kEqual; value.remove_prefix(1); break;
        case '~': branch.relation = DecayBranch::Relation::kAbout; value.remove_prefix(1); break;
        case '<': branch.relation = DecayBranch::Relation::kBelow; value.remove_prefix(1); break;
        case '>': branch.relation = DecayBranch::Relation::kAbove; value.remove_prefix(1); break;
        default: break;
      }
      // from_chars does not skip leading blanks, so they have to go first.
      value = trimmed(value);
      if (value == "?") {
        branch.relation = DecayBranch::Relation::kUnknown;
      } else {
        double percent = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
        const std::string_view after(end, static_cast<std::size_t>(value.data() + value.size() - end));
        // After the number: '#' for an estimate, then an uncertainty or a
        // note ("7", "+12-5", "[gs=90,m=10]") that the explorer does not need.
        const bool estimated = !after.empty() && after.front() == '#';
        const std::string_view tail = after.substr(estimated ? 1 : 0);
        // A number needs a relation before it, so "A 5" is unread, and so is a number with other
        // text stuck to it. "A=" fails too, as there is no number to convert.
        read = error == std::errc() && branch.relation != DecayBranch::Relation::kUnknown &&
               (tail.empty() || tail.front() == ' ' || tail.front() == '[');
        branch.percent = percent;
        branch.estimated = estimated;
      }
    }
    // An IS entry without a number falls through to parse_mode, which knows no such mode, and ends
    // up unread.
    if (read && mode_text == "IS" && branch.percent) {
      modes.abundance = branch.percent;
      continue;
    }
    std::optional<DecayMode> mode = read ? parse_mode(mode_text) : std::nullopt;
    if (!mode) {
      modes.unread.push_back(branch.text);
      continue;
    }
    branch.mode = std::move(*mode);
    modes.branches.push_back(std::move(branch));
  }

  if (!modes.branches.empty()) {
    std::size_t best = 0;
    // Shares are compared as bare numbers, so "<5" weighs as much as "=5". best starts at a branch
    // with a share and moves only to others that have one, so reading its percent is valid. The
    // strict comparison keeps the first of equal shares.
    if (modes.branches.front().percent) {
      for (std::size_t i = 1; i < modes.branches.size(); ++i) {
        const auto& p = modes.branches[i].percent;
        if (p && *p > *modes.branches[best].percent) best = i;
      }
    }
    modes.largest = best;
  }
  return modes;
}

namespace {

// A share as the table wrote it, for people: the text after the relation,
// up to the uncertainty.
std::string shown_percent(double percent) {
  char text[32];
  // Keeps six significant digits and no trailing zeros: 100 gives "100", 99.99984 gives "99.9998".
  std::snprintf(text, sizeof text, "%.6g", percent);
  return text;
}

}  // namespace

std::string shown_branch(const DecayBranch& branch) {
  std::string text = branch.mode.shown + " ";
  // An unknown share returns early, so no made-up number is shown for it.
  switch (branch.relation) {
    case DecayBranch::Relation::kEqual: break;
    case DecayBranch::Relation::kAbout: text += "~"; break;
    case DecayBranch::Relation::kBelow: text += "<"; break;
    case DecayBranch::Relation::kAbove: text += ">"; break;
    case DecayBranch::Relation::kUnknown: return text + "?";
  }
  text += shown_percent(branch.percent.value_or(0)) + "%";
  if (branch.estimated) text += " (estimated)";
  return text;
}

}  // namespace ornavel::explorer
