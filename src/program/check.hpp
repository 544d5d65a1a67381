#pragma once
// --check: the table read by the chart's rules with no window, and what the
// reading finds, on standard output in the form editors jump to:
//   FILE:LINE:COLUMN: record N, field F: message
// then one summary line.
#include "devices/console.hpp"
#include "devices/files.hpp"
#include "program/main_sequence.hpp"

namespace ornavel {

// Opens the table as the chart does, checks it and writes the report through
// `console`. Returns 0 when the table reads with no finding, 1 with findings,
// 2 when it cannot be read (it cannot be opened, or an error stops the
// reading, so the chart draws no record).
int run_check(const TableChoice& table, bool all, FileSystem& files, Console& console);

}  // namespace ornavel
