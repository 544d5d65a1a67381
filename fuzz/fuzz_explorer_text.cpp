// The explorer's readings of text people and tables write: field 8 as decay
// modes, a nuclide's name, and a search over records whose first fields are
// the input's lines. Properties: the largest branch is one of the branches
// and no share beats it when the first has one; a nuclide read has a mass
// number and an element, and its usual forms read back the same; search
// results are distinct records of the table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "explorer/decay_modes.hpp"
#include "explorer/elements.hpp"
#include "explorer/explorer_table.hpp"
#include "explorer/search.hpp"

namespace ornavel::explorer {
namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "property violated: %s (text '%.*s')\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

void check_decay_modes(std::string_view text) {
  const DecayModes d = parse_decay_modes(text);
  if (d.branches.empty() != !d.largest) fail("a largest branch without branches, or none with some", text);
  if (!d.largest) return;
  if (*d.largest >= d.branches.size()) fail("the largest branch is not one of them", text);
  const DecayBranch& largest = d.branches[*d.largest];
  if (d.branches.front().percent) {
    for (const DecayBranch& b : d.branches) {
      if (b.percent && *b.percent > *largest.percent) fail("a larger share than the largest", text);
    }
  } else if (*d.largest != 0) {
    fail("the first branch without a share is not the largest", text);
  }
  for (const DecayBranch& b : d.branches) {
    if (b.mode.text.empty() || b.mode.shown.empty()) fail("a branch without its mode's text", text);
    if (b.relation == DecayBranch::Relation::kUnknown && b.percent) fail("an unknown share with a value", text);
  }
}

void check_nuclide_name(std::string_view text) {
  const std::optional<NuclideName> name = read_nuclide_name(text);
  if (!name) return;
  if (name->mass < 1 || name->mass > 999) fail("a mass number out of range", text);
  const std::optional<Element> e = element(name->z);
  if (!e) fail("an element out of range", text);
  const std::string mass = std::to_string(name->mass);
  for (const std::string& form : {mass + std::string(e->symbol), std::string(e->name) + "-" + mass}) {
    if (read_nuclide_name(form) != name) fail("a usual form reads as another nuclide", text);
  }
}

void check_search(std::string_view text) {
  static auto store = std::make_unique<RecordStore>();
  static auto texts = std::make_unique<RecordNames>();
  static const std::array<std::uint8_t, RecordStore::kCapacity + 1> colours{};
  static const std::array<Rgb6, 256> palette{};
  // The query is the first line; every further line is a record's field 1.
  const std::size_t end = text.find('\n');
  const std::string_view query = text.substr(0, end);
  std::int64_t count = 0;
  for (std::string_view rest = end == std::string_view::npos ? "" : text.substr(end + 1);
       !rest.empty() && count < 64;) {
    const std::size_t line = rest.find('\n');
    ++count;
    texts->store(static_cast<std::size_t>(count), as_bytes(rest.substr(0, line)));
    store->row[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(count % 7);
    store->column[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(count % 5);
    rest = line == std::string_view::npos ? "" : rest.substr(line + 1);
  }
  const Table table = Table::from_chart(*store, *texts, colours, palette, Reading{true, count, ""});
  const SearchResult result = Search(table).find(query);
  std::set<std::size_t> seen;
  for (std::size_t id : result.matches) {
    if (id >= table.size()) fail("a match outside the table", text);
    if (!seen.insert(id).second) fail("a record matched twice", text);
  }
  if (result.matches.empty() != (result.kind == SearchResult::Kind::kNone)) fail("matches and their kind disagree", text);
}

}  // namespace
}  // namespace ornavel::explorer

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ornavel::explorer::check_decay_modes(text);
  ornavel::explorer::check_nuclide_name(text);
  ornavel::explorer::check_search(text);
  return 0;
}
