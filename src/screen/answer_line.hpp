#pragma once
// The exit prompt's answer line: lines are edited until one holds exactly one
// text item.
#include <string>
#include <string_view>

#include "devices/keys.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

// The one-item check: true when `line` holds exactly one text item, which is
// stored into `item`.
bool one_item_check(std::string_view line, std::string& item);

// Edits lines at the text cursor until one passes the one-item check ("Redo
// from start" otherwise) and returns its item. Raises 62 at the end of input;
// throws BreakRequest (runctl/trap.hpp) for a break request and QuitRequest
// for a quit.
std::string read_answer_line(ChartScreen& screen, Keyboard& keyboard);

}  // namespace ornavel
