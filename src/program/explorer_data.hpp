#pragma once
// The explorer's table from the chart's own run: the records as its reading
// stored them, the texts kept beside them and the colours the plot gave
// them; and the answers of --info and --chain, which read the table the same
// way without a window.
#include <array>
#include <string>

#include "devices/console.hpp"
#include "devices/files.hpp"
#include "devices/frame.hpp"
#include "explorer/explorer_table.hpp"
#include "program/chart_records.hpp"
#include "program/main_sequence.hpp"

namespace ornavel {

// After a run with `records` attached; `palette` is the picture's at the prompt.
explorer::Table explorer_table(const ChartRecords& records, const std::array<Rgb6, 256>& palette);

// Runs the chart on `table` with no window and nothing shown, and gives its
// records to the explorer. The chart's own diagnostics go to `console`.
explorer::Table read_explorer_table(const TableChoice& table, FileSystem& files, Console& console);

// --info QUERY [FILE]: the panel's text of the first record the search finds,
// on standard output; 0, or 1 after one line on the diagnostics when none
// matches (or the table could not be read at all).
int run_info(const std::string& query, const TableChoice& table, FileSystem& files, Console& console);
// --chain QUERY [FILE]: that record's decay chain, one step a line; 0 or 1 as --info.
int run_chain(const std::string& query, const TableChoice& table, FileSystem& files, Console& console);

}  // namespace ornavel
