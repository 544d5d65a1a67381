#pragma once
// The program from start to end: set up the chart screen, read the table,
// plot every record, wait at the exit prompt, end.
#include <cstdint>
#include <string>
#include <string_view>

#include "program/devices.hpp"
#include "program/version.hpp"

namespace ornavel {

inline constexpr std::string_view kTableName = "elements.csv";

// The four lines of the title block, drawn from column 10 of rows 1 to 4.
inline constexpr std::string_view kTitleBlock[4] = {
    " Ornavel",
    "(C) The Ornavel authors",
    kTitleVersionLine,
    "   Press ENTER to exit...",
};

// The table a run reads.
struct TableChoice {
  // Empty: kTableName in the current directory, also under another letter
  // case. Otherwise exactly this path, no search.
  std::string path;

  // The name the diagnostics and the window use for it, printable.
  std::string shown_name() const;
};

// What a run found out beyond its exit code.
struct ChartOutcome {
  bool table_read = false;   // the reading ended at the table's end, not at an error
  std::int64_t records = 0;  // records begun
};

class ChartRecords;
class Colouring;

// What a run is given besides its devices. A new wish of a caller is a field
// here, with a default that keeps every other caller's run as it was.
struct RunOptions {
  TableChoice table = {};
  ChartOutcome* outcome = nullptr;  // set: filled in when the run ends
  // Set: the records' first fields and colours are kept there too, for the
  // window's title; nothing else changes.
  ChartRecords* records = nullptr;
  const Colouring* colouring = nullptr;  // null: the chart's own grey ramp
};

// Runs the whole program on the given devices and returns its exit code.
int run_chart(Devices& devices, const RunOptions& options = {});

}  // namespace ornavel
