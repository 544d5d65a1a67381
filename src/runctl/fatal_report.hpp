#pragma once
// The report that ends the program when no trap takes an error.
#include <string>
#include <string_view>

#include "runctl/trap.hpp"

namespace ornavel {

// Eight characters naming the program's main module in the report.
inline constexpr std::string_view kModuleName = "ORNAVEL ";

// The report's bytes: a line end, the message, " in line <label> of module
// <name> at address <step>:<item>" in upper-case hex, and a line end.
std::string fatal_report(const FatalError& error);

}  // namespace ornavel
