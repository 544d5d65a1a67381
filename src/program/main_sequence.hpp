#pragma once
// The program from start to end: set up the chart screen, read the table,
// plot every record, wait at the exit prompt, end.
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

// Runs the whole program on the given devices and returns its exit code.
int run_chart(Devices& devices);

}  // namespace ornavel
