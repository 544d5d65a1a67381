#pragma once
// The table check: the data table read by the chart's own reader, which shows
// what it sees to an observer, and everything that makes the chart differ
// from what the table seems to say turned into findings with the line and
// column of the field they are about.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart/table_position.hpp"
#include "devices/files.hpp"
#include "runctl/error.hpp"

namespace ornavel {

struct CheckFinding {
  TablePosition at;
  std::int64_t record = 0;  // 0: the header
  int field = 0;            // 1..10; 0 for a slide of the fields out of their lines (chart/field_slide)
  std::string message;
  // Read after the table's first slide, so most likely a consequence of it.
  bool follows_slide = false;
};

struct CheckReport {
  std::vector<CheckFinding> findings;  // in the table's order, the slides among them
  std::int64_t following_slide = 0;    // findings marked follows_slide
  // The error that stopped the reading (the chart then draws no record), at
  // the field that was being read; its message is the error's.
  std::optional<CheckFinding> stop;
  ErrorNumber stop_error = 0;
  std::int64_t records = 0;      // records begun: all of them when the reading completed
  std::int64_t drawn = 0;        // of the first 5000, those on the picture
  std::int64_t off_picture = 0;  // of the first 5000, those off it
  std::int64_t sharing = 0;      // drawn records whose pixel another one also has
};

// Reads `file` to its end (or to the error that stops the reading) exactly as
// the chart does.
CheckReport check_table(InputFile& file);

}  // namespace ornavel
