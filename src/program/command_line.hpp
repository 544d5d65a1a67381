#pragma once
// The program's command line, by the table of options (program/options.hpp):
// which table to draw, and whether to show it in the window, write it into a
// picture file, check it or answer from it; --help and --version answer and stop, and anything
// the program does not know stops it with status 2.
#include <optional>
#include <ostream>
#include <string>

#include "program/main_sequence.hpp"
#include "program/options.hpp"

namespace ornavel {

// What the program is asked to do when it runs.
struct RunRequest {
  enum class Mode { kWindow, kExport, kCheck, kInfo, kChain };
  Mode mode = Mode::kWindow;
  TableChoice table;      // FILE or --table FILE; empty path: elements.csv
  std::string picture;    // --export: the PNG file to write, or with --view the figure
  int scale = 1;          // --scale: 1..kMaxScale
  bool scale_given = false;  // --scale was given (the window chooses its own otherwise)
  bool aspect = false;    // --aspect: the window at the old screen's 4:3
  bool window_input = false;  // --window-input: the answer typed in the window, whatever standard input is
  bool explore = false;   // --explore: the window opens on the explorer
  std::string view;       // --view: the explorer's view as a figure; empty: the picture
  int figure_width = 1600, figure_height = 1000;  // --size WxH
  std::string around;     // --around: the record the figure is centred on, closest zoom; empty: the whole chart
  std::string query;      // --info, --chain: the record to find
  bool all = false;       // --all: with --check, also the findings after a slide
};

inline constexpr int kMaxScale = 8;
inline constexpr int kMinFigureSide = 64, kMaxFigureSide = 16384;

struct CommandLine {
  std::optional<int> stop_with;  // set: the program ends at once with this code
  RunRequest request;            // else: what to run
};

// Reads the arguments in order. The first of --help, --version and a mistake
// decides: an answer on `out` (status 0), or one line and the pointer to
// --help on `err` (status 2).
CommandLine handle_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// The same by another table of options than kOptions (whose rows use the
// program's option ids): how the walk treats names the table makes alike.
CommandLine handle_command_line(int argc, const char* const* argv, OptionTable options, std::ostream& out,
                                std::ostream& err);
// The same on standard output and standard error.
CommandLine handle_command_line(int argc, char** argv);

}  // namespace ornavel
