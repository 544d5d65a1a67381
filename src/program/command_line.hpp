#pragma once
// The program's command line: which table to draw, and whether to show it in
// the window, write it into a picture file or check it; --help and --version
// answer and stop, and anything the program does not know stops it with status 2.
#include <optional>
#include <ostream>
#include <string>

#include "program/main_sequence.hpp"

namespace ornavel {

inline constexpr int kExitUsage = 2;  // a command line the program cannot follow

// What the program is asked to do when it runs.
struct RunRequest {
  enum class Mode { kWindow, kExport, kCheck };
  Mode mode = Mode::kWindow;
  TableChoice table;      // FILE or --table FILE; empty path: elements.csv
  std::string picture;    // --export: the PNG file to write
  int scale = 1;          // --scale: 1..kMaxScale
  bool scale_given = false;  // --scale was given (the window chooses its own otherwise)
  bool aspect = false;    // --aspect: the window at the old screen's 4:3
  bool all = false;       // --all: with --check, also the findings after a slide
};

inline constexpr int kMaxScale = 8;

struct CommandLine {
  std::optional<int> stop_with;  // set: the program ends at once with this code
  RunRequest request;            // else: what to run
};

// Reads the arguments in order. The first of --help, --version and a mistake
// decides: an answer on `out` (status 0), or one line on `err` (status 2).
CommandLine handle_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// The same on standard output and standard error.
CommandLine handle_command_line(int argc, char** argv);

}  // namespace ornavel
