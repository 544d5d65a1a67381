/*
 * Turns the records a chart run left behind into the explorer's table, and answers two console
 * queries from such a table. Both queries take the same path: the chart runs headless, its palette
 * is copied when the exit prompt first waits, the table is built from records and palette, and the
 * first search match is printed. A query that finds nothing returns 1 and writes no answer.
 */
#include "program/explorer_data.hpp"

#include <memory>

#include "explorer/decay_chain.hpp"
#include "explorer/panel.hpp"
#include "explorer/search.hpp"
#include "program/headless.hpp"
#include "program/printable.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {
namespace {

constexpr std::string_view kProgramPrefix = "ornavel: ";

// The first record a query finds, or the line that says it finds none.
std::optional<std::size_t> first_found(const explorer::Table& table, const std::string& query, Console& console) {
  const explorer::Search search(table);
  const explorer::SearchResult result = search.find(query);
  // A table that could not be read at all was named by the chart's own message.
  if (table.empty() && !table.reading().complete) return std::nullopt;
  // A reading that stopped early but kept some records is still searched, and the message then
  // limits itself to those.
  if (result.matches.empty()) {
    console.diagnostic("ornavel: no record matches '" + printable(query) + "'" +
                       (table.reading().complete ? "" : " in what was read"));
    return std::nullopt;
  }
  return result.matches.front();
}

}  // namespace

explorer::Table explorer_table(const ChartRecords& records, const std::array<Rgb6, 256>& palette) {
  explorer::Reading reading;
  reading.complete = records.read();
  reading.begun = records.count();
  if (!reading.complete) {
    std::string why = records.why_stopped();
    // Leaves only the reason, since the line was worded as a diagnostic that begins with the
    // program's name.
    if (why.starts_with(kProgramPrefix)) why.erase(0, kProgramPrefix.size());
    reading.stopped_because = why.empty() ? "the chart ended before its records were drawn" : why;
  }
  return explorer::Table::from_chart(records.store(), records.texts(), records.colours(), palette,
                                     std::move(reading));
}

explorer::Table read_explorer_table(const TableChoice& table, FileSystem& files, Console& console) {
  auto screen = std::make_unique<ChartScreen>();
  auto records = std::make_unique<ChartRecords>(*screen);
  // Filled only by the keyboard's callback, so it stays all zero when the run ends before the
  // prompt.
  std::array<Rgb6, 256> palette{};
  HeadlessDisplay display;
  PromptKeyboard keyboard([&] { palette = screen->palette(); });
  Devices devices{*screen, display, keyboard, console, files};
  // The status is not used here; explorer_table asks the records themselves whether the reading
  // was complete.
  run_chart(devices, table, nullptr, records.get());
  return explorer_table(*records, palette);
}

int run_info(const std::string& query, const TableChoice& table, FileSystem& files, Console& console) {
  const explorer::Table records = read_explorer_table(table, files, console);
  const std::optional<std::size_t> id = first_found(records, query, console);
  if (!id) return 1;
  console.write(explorer::panel_text(records, *id));
  return 0;
}

int run_chain(const std::string& query, const TableChoice& table, FileSystem& files, Console& console) {
  const explorer::Table records = read_explorer_table(table, files, console);
  const std::optional<std::size_t> id = first_found(records, query, console);
  if (!id) return 1;
  console.write(explorer::chain_text(records, explorer::follow_chain(records, *id)));
  return 0;
}

}  // namespace ornavel
