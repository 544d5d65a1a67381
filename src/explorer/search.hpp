#pragma once
// Finding records by what people type: field 1 without regard to letter case,
// the usual ways of writing a nuclide ("238U", "U238", "u-238", "uranium-238",
// "uranium 238", "238 U"), an element alone ("U", "uranium"), the beginning of
// a name while it is typed ("23", "Ura"), and "Z=92" / "N=126" for a whole row
// of isotopes or of isotones. Built once for a table; each query is one pass
// over precomputed keys.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/explorer_table.hpp"

namespace ornavel::explorer {

// A nuclide as people write it: its mass number and its element's Z. The
// same reading serves the query and every record's field 1.
struct NuclideName {
  int mass = 0;
  int z = 0;
  friend bool operator==(const NuclideName&, const NuclideName&) = default;
};
std::optional<NuclideName> read_nuclide_name(std::string_view text);

struct SearchResult {
  enum class Kind : std::uint8_t {
    kNone,       // an empty query, or one nothing matches
    kNuclide,    // one nuclide: field 1 equal to the query, or the same nuclide written another way
    kElement,    // every isotope of the element the query names
    kBeginning,  // field 1, or a nuclide's usual forms, begin with the query
    kIsotopes,   // Z=number: every record with that Z
    kIsotones,   // N=number: every record with that N
  };
  Kind kind = Kind::kNone;
  std::vector<std::size_t> matches;  // record ids, best first (within a kind, table order)
  std::optional<int> row_value;      // Z or N for kIsotopes / kIsotones
};

class Search {
 public:
  // `table` must outlive the search.
  explicit Search(const Table& table);
  SearchResult find(std::string_view query) const;

 private:
  struct Key {
    std::string folded;                 // field 1 in lower case
    std::optional<NuclideName> nuclide; // field 1 read as a nuclide
    std::vector<std::string> forms;     // "238u", "u238", "uranium238": the usual forms, for beginnings
  };
  const Table& table_;
  std::vector<Key> keys_;
};

}  // namespace ornavel::explorer
