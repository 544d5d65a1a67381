#pragma once
// The files that come with the program, as the program names them: where
// installing puts them, or, for the program in the build tree, the source
// tree's data/elements.csv and the build's own module. Each executable links
// one definition (cmake/install.cmake).
#include <string_view>

namespace ornavel {

// The table (the line for a missing elements.csv, --help).
extern const std::string_view kShippedTable;
// The EGL stand-in the window hands SDL on Wayland (platform/egl_stand_in).
extern const std::string_view kEglStandIn;

}  // namespace ornavel
