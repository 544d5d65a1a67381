/*
 * Builds the help and version texts as strings and prints nothing itself. The help is a fixed
 * opening that stops in the middle of a line, the shipped table's name, rows made from the options
 * table, and a fixed closing. Option rows follow the table handed in, while the usage summary and
 * the closing notes are literal text that has to be kept in step by hand.
 */
#include "program/help_text.hpp"

#include <algorithm>
#include <string_view>

#include "program/shipped_table.hpp"
#include "program/version.hpp"

namespace ornavel {

namespace {

constexpr std::string_view kUsageStart =
    "Usage: ornavel [--aspect] [--explore] [--window-input] [--scale N] [FILE]\n"
    "       ornavel --export PICTURE.png [--scale N] [FILE]\n"
    "       ornavel --export FIGURE.svg|.pdf|.png --view NAME [--size WxH]\n"
    "               [--around QUERY] [FILE]\n"
    "       ornavel --check [--all] [FILE]\n"
    "       ornavel --info QUERY [FILE] | --chain QUERY [FILE]\n"
    "       ornavel -h | --help | -V | --version\n"
    "\n"
    "Reads the table FILE (without it, elements.csv from the current directory)\n"
    "and draws one pixel per record in a 320x200 window, grey by half-life, then\n"
    "waits for ENTER at the prompt. Ctrl-C there ends the program with *Break*.\n"
    "When standard input is not a terminal, the answer line is read from it\n"
    "(unless --window-input says otherwise).\n"
    "The shipped chart: ornavel ";  // the installed table follows

constexpr std::string_view kUsageEnd =
    "  --                    every argument after it is the table: ornavel -- --odd.csv\n"
    "\n"
    "A long option may be shortened to any unambiguous start (--expo), and its\n"
    "value written after an equals sign (--scale=3).\n"
    "In the window, the title names the record under the pointer, and F12 saves\n"
    "the picture to ornavel-YYYYMMDD-HHMMSS.png in the current directory.\n"
    "\n"
    "F2 at the prompt (or the wheel over the chart) opens the explorer, the same\n"
    "records drawn at the window's resolution; F2 or Esc goes back to the chart\n"
    "and its answer line as it was.\n"
    "There: wheel or + - zoom around the pointer, drag or the arrows pan, 0 shows\n"
    "the whole chart; a click or W A S D selects (outline and panel); [ and ]\n"
    "change the colour view (grey, half-life, decay mode, discovery year) with its\n"
    "legend; / or Ctrl+F opens the search line (Enter selects the first match);\n"
    "C or Enter draws the decay chain; Ctrl+C copies the panel, Ctrl+S saves the\n"
    "view as shown (named as F12's pictures); F11 or Alt+Enter: full screen.\n"
    "\n"
    "Exit status: 0; 1 when --export cannot write its file (or --around finds no\n"
    "record); 2 for a command line the program cannot follow; 255 after a fatal\n"
    "report. --check: 0 for a table without findings, 1 with findings, 2 for one\n"
    "that cannot be read.\n"
    "--info and --chain: 0, or 1 when no record matches.\n"
    "More in the manual page ornavel(1).\n";

// The first row of kUsageEnd is padded by hand to this column (2 spaces, "--", 20 spaces), so a
// change here needs one there.
constexpr std::size_t kHelpColumn = 24;  // where the descriptions begin

// "-h, --help" or "--table FILE".
std::string option_label(const OptionSpec& option) {
  // A NUL letter stands for an option with a long name only, and an empty value for one that takes
  // none.
  std::string label;
  if (option.letter != '\0') label += std::string("-") + option.letter + ", ";
  label += "--" + std::string(option.name);
  if (!option.value.empty()) label += " " + std::string(option.value);
  return label;
}

}  // namespace

std::string usage(OptionTable options) {
  std::string text = std::string(kUsageStart) + std::string(kShippedTable) + "\n\n";
  for (const OptionSpec& option : options) {
    std::string label = "  " + option_label(option);
    // Pads to the help column but keeps at least two spaces after the label. With its indent, a
    // label of 8 characters grows to 24; one of 23 grows to 25, and its help starts a column late.
    label.resize(std::max(label.size() + 2, kHelpColumn), ' ');
    std::string_view help = option.help;
    // The first help line follows the label, later ones follow blank padding. An option with empty
    // help gets no row, as the body never runs.
    for (bool first = true; !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      text += (first ? label : std::string(kHelpColumn, ' ')) + std::string(help.substr(0, end)) + "\n";
      // Without a newline the whole rest was taken, and the empty view ends the loop. A newline at
      // the very end adds no blank row.
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return text + std::string(kUsageEnd);
}

std::string version_text() {
  return "Ornavel " + std::string(kRelease) + " (build " + std::string(kBuildVersion) + ")\n" +
         "Copyright (C) 2026 The Ornavel authors\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace ornavel
