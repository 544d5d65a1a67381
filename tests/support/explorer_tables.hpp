#pragma once
// Tables for the explorer's tests, read the way the program reads them: the
// chart run without a window over an in-memory file, its records handed over.
#include <fstream>
#include <sstream>
#include <string>

#include "explorer/explorer_table.hpp"
#include "program/explorer_data.hpp"
#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"

namespace ornavel::testing {

inline constexpr std::string_view kExplorerHeader =
    "nuclide,row,column,z,n,half_life,unit,decay_modes,spin_parity,discovered\r\n";

// The explorer's table of `bytes` as elements.csv; the chart's own messages
// into `console` when given.
inline explorer::Table explorer_table_of(std::string bytes, FakeConsole* console = nullptr) {
  MemoryFileSystem files;
  files.add("elements.csv", std::move(bytes));
  FakeConsole quiet;
  return read_explorer_table({}, files, console != nullptr ? *console : quiet);
}

inline std::string shipped_table_bytes() {
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/data/elements.csv", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The shipped table, read once for all the tests of a program.
inline const explorer::Table& shipped_explorer_table() {
  static const explorer::Table table = explorer_table_of(shipped_table_bytes());
  return table;
}

}  // namespace ornavel::testing
