/*
 * Builds the report as one string and leaves the printing to the caller.
 */
#include "runctl/fatal_report.hpp"

#include <cstdio>

namespace ornavel {

std::string fatal_report(const FatalError& error) {
  // Two 16-bit numbers need at most nine characters and the terminator. Step 14, item 6 gives
  // 000E:0006.
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(error.where.step),
                static_cast<unsigned>(error.where.item));
  std::string report = "\r\n";
  report += error_message(error.number);
  report += " in line ";
  report += std::to_string(error.where.label);
  report += " of module ";
  report += kModuleName;
  report += " at address ";
  report += address;
  report += "\r\n";
  return report;
}

}  // namespace ornavel
