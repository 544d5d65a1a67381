#pragma once
// The table that comes with the program, as the program names it (the line
// for a missing elements.csv, --help): where installing puts it, or, for the
// program in the build tree, the source tree's data/elements.csv. Each
// executable links one definition (cmake/install.cmake).
#include <string_view>

namespace ornavel {

extern const std::string_view kShippedTable;

}  // namespace ornavel
