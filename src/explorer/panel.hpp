#pragma once
// The details panel of a selected record, as plain text (what the window
// shows beside the chart and what Ctrl+C copies): every field as the table
// holds it, the duration in seconds, the colour the record got in the old
// picture and why, its decay modes read, and the other records on its pixel.
#include <cstddef>
#include <string>

#include "explorer/explorer_table.hpp"

namespace ornavel::explorer {

// Lines end in '\n'. The first line names the record:
//   238U: record 3128, row 98, column 216
std::string panel_text(const Table& table, std::size_t id);

// The window's title for a selected record, in the form the pointer's
// readout gives over its pixel: "Ornavel — 238U: 4.463e9 y, grey 40 — row 98,
// column 216", "(+N more)" after the colour when earlier records share the cell.
std::string selection_title(const Table& table, std::size_t id);

// How a record's duration reads: "4.463e9 y", "stable", "unknown".
std::string shown_half_life(const Record& record);

// The old picture's colour and why: "grey 40: half-lives from 10^16.67 s up
// to 10^17.33 s" (one grey step per factor 10^(2/3), 1 s at grey 15), "grey 63:
// stable (unit st)", "red 255: unknown (unit un)", "black 0: 'xx' is no unit
// of time", "not drawn: ..." for a table whose reading stopped.
std::string colour_reason(const Table& table, const Record& record);

}  // namespace ornavel::explorer
