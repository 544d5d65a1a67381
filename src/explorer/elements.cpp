/*
 * Looks up chemical elements in two constant tables that share Z as their index. element goes from
 * a number to its entry, and find_element searches symbols, names and a short list of other
 * spellings, then builds its result through element. The returned views point at string literals,
 * so they stay valid for the whole run.
 */
#include "explorer/elements.hpp"

#include <array>

namespace ornavel::explorer {
namespace {

// Index = Z; 0 is the free neutron.
constexpr std::array<std::string_view, kLastElement + 1> kSymbols{
    "n",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

// Must keep the order of kSymbols, since one index reads both tables. Too many entries fail to
// compile, but too few would leave empty views at the end.
constexpr std::array<std::string_view, kLastElement + 1> kNames{
    "neutron",     "hydrogen",     "helium",      "lithium",     "beryllium",   "boron",        "carbon",
    "nitrogen",    "oxygen",       "fluorine",    "neon",        "sodium",      "magnesium",    "aluminium",
    "silicon",     "phosphorus",   "sulfur",      "chlorine",    "argon",       "potassium",    "calcium",
    "scandium",    "titanium",     "vanadium",    "chromium",    "manganese",   "iron",         "cobalt",
    "nickel",      "copper",       "zinc",        "gallium",     "germanium",   "arsenic",      "selenium",
    "bromine",     "krypton",      "rubidium",    "strontium",   "yttrium",     "zirconium",    "niobium",
    "molybdenum",  "technetium",   "ruthenium",   "rhodium",     "palladium",   "silver",       "cadmium",
    "indium",      "tin",          "antimony",    "tellurium",   "iodine",      "xenon",        "caesium",
    "barium",      "lanthanum",    "cerium",      "praseodymium", "neodymium",  "promethium",   "samarium",
    "europium",    "gadolinium",   "terbium",     "dysprosium",  "holmium",     "erbium",       "thulium",
    "ytterbium",   "lutetium",     "hafnium",     "tantalum",    "tungsten",    "rhenium",      "osmium",
    "iridium",     "platinum",     "gold",        "mercury",     "thallium",    "lead",         "bismuth",
    "polonium",    "astatine",     "radon",       "francium",    "radium",      "actinium",     "thorium",
    "protactinium", "uranium",     "neptunium",   "plutonium",   "americium",   "curium",       "berkelium",
    "californium", "einsteinium",  "fermium",     "mendelevium", "nobelium",    "lawrencium",   "rutherfordium",
    "dubnium",     "seaborgium",   "bohrium",     "hassium",     "meitnerium",  "darmstadtium", "roentgenium",
    "copernicium", "nihonium",     "flerovium",   "moscovium",   "livermorium", "tennessine",   "oganesson",
};

// Other spellings in common use.
struct Alias {
  // Holds only the spelling and the Z it leads to; the result carries the name from kNames, so
  // "aluminum" comes back as "aluminium".
  std::string_view name;
  int z;
};
constexpr std::array<Alias, 3> kAliases{{{"aluminum", 13}, {"cesium", 55}, {"sulphur", 16}}};

// Changes ASCII capitals only and does not depend on the locale; other bytes, such as those of
// UTF-8 text, pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // Different lengths never match, so a prefix such as "uran" finds nothing, and the loop can
  // index both texts.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<Element> element(int z) {
  // The range check comes before the cast, as a negative z would turn into a huge index.
  if (z < 0 || z > kLastElement) return std::nullopt;
  const auto i = static_cast<std::size_t>(z);
  return Element{z, kSymbols[i], kNames[i]};
}

std::optional<Element> find_element(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Symbol and name are tested together for each Z in rising order, and the first match wins.
  // Callers that need the exact letter case must compare the symbol themselves, as read_cluster
  // does.
  for (int z = 0; z <= kLastElement; ++z) {
    const auto i = static_cast<std::size_t>(z);
    if (same_ignoring_case(text, kSymbols[i]) || same_ignoring_case(text, kNames[i])) return element(z);
  }
  // Reached only when neither table has the text.
  for (const Alias& alias : kAliases) {
    if (same_ignoring_case(text, alias.name)) return element(alias.z);
  }
  return std::nullopt;
}

}  // namespace ornavel::explorer
