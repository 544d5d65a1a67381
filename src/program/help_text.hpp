#pragma once
// What --help and --version print: the usage with a line for each option of
// a table of options (its letter, name, value and help, the help's lines in
// one column), the keys of the window and the explorer, the exit statuses;
// the version with its copyright and licence lines.
#include <string>

#include "program/options.hpp"

namespace ornavel {

// The whole --help text for the options of `options`.
std::string usage(OptionTable options);
// The whole --version text.
std::string version_text();

}  // namespace ornavel
