#pragma once
// The program's command line: --help and --version answer and stop; every
// other argument is ignored, as the program always did, with a warning.
#include <optional>
#include <ostream>

namespace ornavel {

// Handles --help / --version; warns about any other argument on stderr.
// Returns the exit code when the program should stop right away, nothing when it should run.
std::optional<int> handle_command_line(int argc, char** argv);

// The same with the streams given: `out` for the answers, `err` for the warnings.
std::optional<int> handle_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err);

}  // namespace ornavel
