/*
 * Matches a typed query against the first field of the records. The constructor turns each name
 * into a key with the same folding and nuclide reader that find applies to the query, so both
 * sides must change together. A query of the form Z= or N= is answered from the records' numbers
 * and returns early. Any other query sorts the keys into three groups, exact, same element and
 * beginning, which are joined in that order.
 */
#include "explorer/search.hpp"

#include <charconv>

#include "explorer/elements.hpp"

namespace ornavel::explorer {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The query as the forms are kept: lower case, without blanks and dashes.
std::string squeezed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '-') out += lower(c);
  }
  return out;
}

// An element's letters: "N" is nitrogen and "n" the neutron; in any other
// case "n" is the neutron only with mass number 1.
std::optional<Element> element_of(std::string_view letters, int mass) {
  if (letters == "N") return element(7);
  if (letters == "n" || letters == "N") return element(mass == 1 ? 0 : 7);
  return find_element(letters);
}

// The whole text must be a number: from_chars stops at the first character it can't use, so "23x"
// fails the end test. Empty text, a leading blank or plus sign, and values too big for an int fail
// as well.
std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

// Accepts the mass before or after the letters, with at most one blank or dash between them.
// "U-238" splits into "U" and "238"; "U--238" keeps a dash in the digits and is refused.
std::optional<NuclideName> read_nuclide_name(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  std::string_view digits, letters;
  if (is_digit(text.front())) {
    std::size_t i = 0;
    while (i < text.size() && is_digit(text[i])) ++i;
    digits = text.substr(0, i);
    std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == '-')) rest.remove_prefix(1);
    letters = rest;
  } else {
    std::size_t i = 0;
    while (i < text.size() && is_letter(text[i])) ++i;
    letters = text.substr(0, i);
    std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == '-')) rest.remove_prefix(1);
    digits = rest;
  }
  // At most three digits, so the mass lies between 1 and 999 once zero is refused below.
  if (letters.empty() || digits.empty() || digits.size() > 3) return std::nullopt;
  for (char c : letters) {
    if (!is_letter(c)) return std::nullopt;
  }
  const std::optional<int> mass = number(digits);
  if (!mass || *mass == 0) return std::nullopt;
  const std::optional<Element> e = element_of(letters, *mass);
  if (!e) return std::nullopt;
  return NuclideName{*mass, e->z};
}

Search::Search(const Table& table) : table_(table) {
  keys_.reserve(table.size());
  for (const Record& r : table.records()) {
    Key key;
    key.folded = folded(r.name);
    key.nuclide = read_nuclide_name(r.name);
    if (key.nuclide) {
      // The z was taken from an element that read_nuclide_name found, which is why the lookup is
      // dereferenced without a test.
      const Element e = *element(key.nuclide->z);
      const std::string mass = std::to_string(key.nuclide->mass);
      // The forms hold no blanks or dashes, to match a squeezed query: "Uranium-23" becomes
      // "uranium23" and begins "uranium238". The element's name is not folded here, so it has to
      // be in lower case already.
      key.forms = {mass + folded(e.symbol), folded(e.symbol) + mass, std::string(e.name) + mass};
    }
    keys_.push_back(std::move(key));
  }
}

SearchResult Search::find(std::string_view query) const {
  SearchResult result;
  query = trimmed(query);
  if (query.empty()) return result;

  // "Z=92", "n = 126": a whole row of isotopes or of isotones.
  if (query.size() >= 3 && (lower(query.front()) == 'z' || lower(query.front()) == 'n')) {
    std::string_view rest = trimmed(query.substr(1));
    if (!rest.empty() && rest.front() == '=') {
      // When no number follows the sign, as in "Z=9x", the query falls through to the ordinary
      // search.
      if (const std::optional<int> value = number(trimmed(rest.substr(1)))) {
        const bool protons = lower(query.front()) == 'z';
        for (std::size_t id = 0; id < table_.size(); ++id) {
          const std::optional<int>& v = protons ? table_[id].z : table_[id].n;
          // A record without this number holds an empty optional, which equals no value, so it is
          // passed over.
          if (v == *value) result.matches.push_back(id);
        }
        result.row_value = *value;
        result.kind = result.matches.empty() ? SearchResult::Kind::kNone
                      : protons              ? SearchResult::Kind::kIsotopes
                                             : SearchResult::Kind::kIsotones;
        return result;
      }
    }
  }

  const std::string as_typed = folded(query);
  const std::optional<NuclideName> nuclide = read_nuclide_name(query);
  bool letters_only = true;
  for (char c : query) letters_only = letters_only && is_letter(c);
  // With mass 0 a lone "n" means nitrogen, because element_of takes it for the neutron only at
  // mass 1.
  const std::optional<Element> e = letters_only ? element_of(query, 0) : std::nullopt;
  const std::string typed = squeezed(query);

  std::vector<std::size_t> same, isotopes, beginnings;
  for (std::size_t id = 0; id < keys_.size(); ++id) {
    const Key& key = keys_[id];
    // The test of nuclide itself is needed: two empty optionals compare equal, so without it a
    // query that is no nuclide would match each record whose name is none either.
    if (key.folded == as_typed || (nuclide && key.nuclide == nuclide)) {
      same.push_back(id);
    } else if (e && key.nuclide && key.nuclide->z == e->z) {
      isotopes.push_back(id);
    } else {
      bool begins = key.folded.starts_with(as_typed);
      // A query such as "-" squeezes to nothing, and every string starts with the empty string;
      // the check keeps it from matching all forms.
      for (const std::string& form : key.forms) begins = begins || (!typed.empty() && form.starts_with(typed));
      if (begins) beginnings.push_back(id);
    }
  }
  // The kind names the best group that has a record, though matches may go on with records from
  // the weaker groups.
  result.kind = !same.empty()         ? SearchResult::Kind::kNuclide
                : !isotopes.empty()   ? SearchResult::Kind::kElement
                : !beginnings.empty() ? SearchResult::Kind::kBeginning
                                      : SearchResult::Kind::kNone;
  result.matches = std::move(same);
  result.matches.insert(result.matches.end(), isotopes.begin(), isotopes.end());
  result.matches.insert(result.matches.end(), beginnings.begin(), beginnings.end());
  return result;
}

}  // namespace ornavel::explorer
