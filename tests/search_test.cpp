// Search: the forms people type for a nuclide, an element, a beginning, and
// whole rows of isotopes and isotones, over the shipped table.
#include "explorer/search.hpp"

#include <gtest/gtest.h>

#include "support/explorer_tables.hpp"

namespace ornavel::explorer {
namespace {

// Matches are indexes into the table a Search was built from, so look them up here just for
// searches over the shipped table.
const Table& shipped() { return testing::shipped_explorer_table(); }

// The order of matches counts, because Enter in the search line selects the first. No match gives
// an empty name, so a failed search shows up as a wrong name instead of calling front() on an
// empty vector.
std::string first_name(const SearchResult& result) {
  return result.matches.empty() ? "" : shipped()[result.matches.front()].name;
}

// The name holds the mass number first, then the proton number: 238U is {238, 92}. Case is ignored
// in symbols, so "14n" is nitrogen, yet "1n" is the neutron with proton number 0. Refused are a
// missing half, an unknown symbol, a doubled hyphen, a split number, mass 0 and a mass of four
// digits.
TEST(Search, ReadsANuclideTheWaysPeopleWriteIt) {
  const struct {
    std::string_view text;
    std::optional<NuclideName> name;
  } cases[] = {
      {"238U", NuclideName{238, 92}},      {"U238", NuclideName{238, 92}},     {"u-238", NuclideName{238, 92}},
      {"uranium-238", NuclideName{238, 92}}, {"Uranium 238", NuclideName{238, 92}}, {"238 U", NuclideName{238, 92}},
      {"238-uranium", NuclideName{238, 92}}, {" 60co ", NuclideName{60, 27}},  {"cobalt-60", NuclideName{60, 27}},
      {"eu152", NuclideName{152, 63}},     {"1n", NuclideName{1, 0}},          {"14N", NuclideName{14, 7}},
      {"14n", NuclideName{14, 7}},         {"N14", NuclideName{14, 7}},        {"cesium-137", NuclideName{137, 55}},
      {"294Og", NuclideName{294, 118}},    {"U", std::nullopt},                {"238", std::nullopt},
      {"238Xx", std::nullopt},             {"U--238", std::nullopt},           {"U 2 38", std::nullopt},
      {"0U", std::nullopt},                {"U1234", std::nullopt},            {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_nuclide_name(c.text), c.name) << c.text;
}

TEST(Search, FindsTheNuclideInEveryForm) {
  const Search search(shipped());
  for (std::string_view query : {"238U", "238u", "U238", "u-238", "uranium-238", "uranium 238", "URANIUM238"}) {
    const SearchResult result = search.find(query);
    EXPECT_EQ(result.kind, SearchResult::Kind::kNuclide) << query;
    // Guards the front() below, which is undefined on an empty vector.
    ASSERT_EQ(result.matches.size(), 1u) << query;
    const Record& r = shipped()[result.matches.front()];
    EXPECT_EQ(r.name, "238U") << query;
    // Row and column are places on the chart, not particle counts: 238U has 92 protons and 146
    // neutrons but sits at row 98, column 216.
    EXPECT_EQ(r.row, 98);
    EXPECT_EQ(r.column, 216);
  }
  EXPECT_EQ(first_name(search.find("cobalt-60")), "60Co");
  EXPECT_EQ(first_name(search.find("32si")), "32Si");
  EXPECT_EQ(first_name(search.find("neutron-1")), "1n");
  EXPECT_EQ(first_name(search.find("14N")), "14N");
}

TEST(Search, AnElementAloneListsItsIsotopes) {
  const Search search(shipped());
  for (std::string_view query : {"U", "uranium", "Uranium"}) {
    const SearchResult result = search.find(query);
    EXPECT_EQ(result.kind, SearchResult::Kind::kElement) << query;
    ASSERT_FALSE(result.matches.empty());
    std::size_t uranium = 0;
    // Counts uranium among the matches instead of taking the list's size, so records of other
    // elements may follow the isotopes.
    for (std::size_t id : result.matches) uranium += shipped()[id].z == 92;
    // Every isotope of uranium, first.
    EXPECT_EQ(uranium, static_cast<std::size_t>(std::count_if(shipped().records().begin(), shipped().records().end(),
                                                           [](const Record& r) { return r.z == 92; })));
    EXPECT_EQ(*shipped()[result.matches.front()].z, 92) << query;
  }
}

TEST(Search, BeginningsWhileTyping) {
  const Search search(shipped());
  // "23" is the start of 23Na, 230Th ...; "uranium-23" of 230U ... 239U.
  const SearchResult typed = search.find("23");
  EXPECT_EQ(typed.kind, SearchResult::Kind::kBeginning);
  for (std::size_t id : typed.matches) EXPECT_TRUE(shipped()[id].name.starts_with("23")) << shipped()[id].name;
  const SearchResult partial = search.find("uranium-23");
  // Without this an empty result would skip the loop and check nothing.
  ASSERT_FALSE(partial.matches.empty());
  for (std::size_t id : partial.matches) {
    EXPECT_EQ(shipped()[id].z, 92);
    EXPECT_TRUE(shipped()[id].name.starts_with("23")) << shipped()[id].name;
  }
  // "Ura" is just a beginning, while the full "uranium" or the symbol "U" counts as an element.
  EXPECT_EQ(search.find("Ura").kind, SearchResult::Kind::kBeginning);
  EXPECT_EQ(search.find("xyz").kind, SearchResult::Kind::kNone);
  EXPECT_TRUE(search.find("xyz").matches.empty());
  // Blanks alone must find nothing; taken as an empty beginning they would match every name.
  EXPECT_EQ(search.find("   ").kind, SearchResult::Kind::kNone);
}

TEST(Search, WholeRowsOfIsotopesAndIsotones) {
  const Search search(shipped());
  const struct {
    std::string_view query;
    SearchResult::Kind kind;
    // Picks the field to compare: z for a row of isotopes, n for a row of isotones.
    bool protons;
    int value;
  } cases[] = {
      {"Z=92", SearchResult::Kind::kIsotopes, true, 92},
      {"z = 92", SearchResult::Kind::kIsotopes, true, 92},
      {"N=126", SearchResult::Kind::kIsotones, false, 126},
      {"n=126", SearchResult::Kind::kIsotones, false, 126},
      {"Z=0", SearchResult::Kind::kIsotopes, true, 0},
  };
  for (const auto& c : cases) {
    const SearchResult result = search.find(c.query);
    EXPECT_EQ(result.kind, c.kind) << c.query;
    EXPECT_EQ(result.row_value, c.value) << c.query;
    std::size_t expected = 0;
    // Counts straight from the records, apart from the search. A record without a proton number
    // holds an empty optional, which never equals 0, so it must not turn up under "Z=0".
    for (const Record& r : shipped().records()) expected += (c.protons ? r.z : r.n) == c.value;
    // Keeps the size check below from passing as 0 == 0.
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(result.matches.size(), expected) << c.query;
    for (std::size_t id : result.matches) EXPECT_EQ(c.protons ? shipped()[id].z : shipped()[id].n, c.value);
  }
  // A number no record has and a negative one both end as kNone, not as an empty row of isotopes.
  EXPECT_EQ(search.find("Z=500").kind, SearchResult::Kind::kNone);
  EXPECT_EQ(search.find("Z=-1").kind, SearchResult::Kind::kNone);
}

TEST(Search, AnyFieldOneWithoutRegardToCase) {
  const Table table = testing::explorer_table_of(std::string(testing::kExplorerHeader) +
                                                 "Alpha Star,1,1,0,0,1,s,,,\r\n"
                                                 "alpha star,1,2,0,0,1,s,,,\r\n"
                                                 "Beta,1,3,0,0,1,s,,,\r\n");
  const Search search(table);
  const SearchResult same = search.find("ALPHA STAR");
  // A whole name that matches gives kNuclide even when two records share it, so this kind does not
  // promise a single match.
  EXPECT_EQ(same.kind, SearchResult::Kind::kNuclide);
  // Names that differ in case alone both match, in table order.
  EXPECT_EQ(same.matches, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(search.find("alp").matches, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(search.find("b").matches, (std::vector<std::size_t>{2}));
}

}  // namespace
}  // namespace ornavel::explorer
