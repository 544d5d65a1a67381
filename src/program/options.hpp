/*
 * Holds constant data and no logic: each row ties an id to a spelling, the name of its value and
 * its help text. The texts are views of string literals, which live as long as the program, so
 * copying a row or passing a span of the table owns nothing. Ranges and dependencies, such as 1 to
 * 8 for the scale or the need for --export with --view, stand here only as prose. No field carries
 * them, so a change to such a rule also means a change to the text.
 */
#pragma once
// The program's options, one row each: the command line is parsed from this
// table and `--help` lists it; the manual page's OPTIONS section is checked
// against it (tests/command_line_test.cpp). Adding an option is one row here
// and its handling in program/command_line.cpp.
#include <span>
#include <string_view>

namespace ornavel {

// The ids stand in the same order as the rows of kOptions, but each row names its own id, so rows
// can be reordered for --help without touching this list. The compiler does not notice an id that
// has no row.
enum class OptionId { kTable, kAspect, kExplore, kWindowInput, kExport, kScale, kView, kSize, kAround, kCheck, kAll, kInfo, kChain, kHelp, kVersion };

struct OptionSpec {
  OptionId id;
  std::string_view name;     // the long form, without its "--"
  // Only help and version have one, and they differ in case: 'h' but 'V'.
  char letter;               // the short form ('\0': none)
  // A word for display, such as WxH; which values are accepted is told only in the help text.
  std::string_view value;    // what it takes, as --help names it ("": no value)
  // Line breaks are placed by hand and the last line has none: the text of aspect is three lines
  // with two '\n'. Adjacent literals join with nothing between them, so a dropped '\n' would run
  // two lines together.
  std::string_view help;     // --help's description, lines separated by '\n'
};

using OptionTable = std::span<const OptionSpec>;

// In the order --help lists them.
inline constexpr OptionSpec kOptions[] = {
    {OptionId::kTable, "table", '\0', "FILE",
     "the table to draw, opened by exactly that name; also as\n"
     "a plain FILE\n"
     "  ornavel ~/tables/light.csv\n"
     "  ornavel --table -odd-name.csv"},
    {OptionId::kAspect, "aspect", '\0', "",
     "the window at the old screen's 4:3 shape, each row 1.2\n"
     "times as tall (960x720 at 3x), crisp\n"
     "  ornavel --aspect"},
    {OptionId::kExplore, "explore", '\0', "",
     "the window opens on the explorer (F2 goes to the chart)\n"
     "  ornavel --explore"},
    {OptionId::kWindowInput, "window-input", '\0', "",
     "the answer is typed in the window, whatever standard\n"
     "input is (as a menu starts it)\n"
     "  ornavel --window-input </dev/null"},
    {OptionId::kExport, "export", '\0', "PICTURE.png",
     "open no window: write the chart as the window shows\n"
     "it at the prompt into a PNG file, replaced whole\n"
     "  ornavel --export chart.png"},
    {OptionId::kScale, "scale", '\0', "N",
     "each pixel as N x N (1 to 8): the window's first size\n"
     "(chosen from the screen's resolution if not given,\n"
     "3 at 96 dpi; never larger than the screen), or with\n"
     "--export the picture's (1 if not given)\n"
     "  ornavel --scale 2\n"
     "  ornavel --export chart-960x600.png --scale 3"},
    {OptionId::kView, "view", '\0', "NAME",
     "with --export: write the explorer's whole chart instead,\n"
     "coloured by the view NAME (grey, half-life, decay or\n"
     "year), with its axes and legend; SVG and PDF as vectors\n"
     "  ornavel --export chart.svg --view decay"},
    {OptionId::kSize, "size", '\0', "WxH",
     "with --view: the figure's size in pixels (64 to 16384\n"
     "each; 1600x1000 if not given)\n"
     "  ornavel --export chart.pdf --view half-life --size 1200x800"},
    {OptionId::kAround, "around", '\0', "QUERY",
     "with --view: the region around the record a search for\n"
     "QUERY finds (208Pb, lead-208, Z=82 ...), at the closest\n"
     "zoom, names and half-lives shown\n"
     "  ornavel --export lead.png --view decay --around 208Pb"},
    {OptionId::kCheck, "check", '\0', "",
     "open no window: read the table by the chart's rules and\n"
     "list what makes the chart differ from what it seems to\n"
     "say, as FILE:LINE:COLUMN: warning: record N, field F: ...\n"
     "  ornavel --check ~/tables/light.csv"},
    {OptionId::kAll, "all", '\0', "",
     "with --check: also the findings that follow from a\n"
     "slide of the fields out of their lines, not only\n"
     "their number"},
    {OptionId::kInfo, "info", '\0', "QUERY",
     "open no window: print every field of the first record\n"
     "the search finds (238U, U-238, uranium 238, Z=92),\n"
     "its half-life in seconds and its old grey\n"
     "  ornavel --info uranium-238"},
    {OptionId::kChain, "chain", '\0', "QUERY",
     "open no window: print that record's decay chain by the\n"
     "largest branch, one step a line: parent, mode,\n"
     "daughter, half-life\n"
     "  ornavel --chain 238U"},
    {OptionId::kHelp, "help", 'h', "", "show this text and exit"},
    {OptionId::kVersion, "version", 'V', "", "show the version and exit: ornavel --version"},
};

}  // namespace ornavel
