#include "program/command_line.hpp"

#include <iostream>
#include <string>
#include <string_view>

#include "program/version.hpp"


namespace ornavel {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 255;  // the program's only other exit code

constexpr std::string_view kUsage =
    "Usage: ornavel [--help | --version]\n"
    "\n"
    "Reads the table elements.csv from the current directory and draws one\n"
    "pixel per record in a 320x200 window, grey by half-life, then waits for\n"
    "ENTER at the prompt. Ctrl-C there ends the program with *Break*.\n"
    "When standard input is not a terminal, the answer line is read from it.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Other arguments are ignored. Exit status: 0, or 255 after a fatal report.\n"
    "More in the manual page ornavel(1).\n";

std::string version_line() {
  return "Ornavel " + std::string(kRelease) + " (build " + std::string(kBuildVersion) + ")\n";
}

// The argument as one printable line: control bytes (a line feed, an escape
// sequence) would break the warning's line or the terminal, so they show as \xNN.
std::string printable(std::string_view argument) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

// Writes the answer; a full disk or a closed pipe is not a success.
int answer(std::string_view text, std::ostream& out, std::ostream& err) {
  out << text;
  out.flush();
  if (out) return kExitOk;
  err << "ornavel: cannot write to standard output\n";
  return kExitFailure;
}

}  // namespace

std::optional<int> handle_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
  // The first --help or --version decides; every other argument is warned about
  // whether or not the program then runs, so a mistyped option never goes unseen.
  std::optional<std::string_view> request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    if (argument == "--help" || argument == "--version") {
      if (!request) request = argument;
      continue;
    }
    err << "ornavel: ignoring argument '" << printable(argument) << "'\n";
  }
  err.flush();
  if (!request) return std::nullopt;
  return answer(*request == "--help" ? std::string(kUsage) : version_line(), out, err);
}

std::optional<int> handle_command_line(int argc, char** argv) {
  return handle_command_line(argc, argv, std::cout, std::cerr);
}

}  // namespace ornavel
