#pragma once
// Names from outside (arguments, file names) as one printable line.
#include <string>
#include <string_view>

namespace ornavel {

// Control bytes (a line feed, an escape sequence) would break a diagnostic's
// line or reach the terminal, so they show as \xNN; every other byte, UTF-8
// included, stays as it is.
std::string printable(std::string_view text);

}  // namespace ornavel
