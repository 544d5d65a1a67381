// The command line: --help and --version answer on standard output and stop
// the program with 0; a plain word or --table names the table; --export and
// --scale ask for a picture file; every mistake is one line and status 2.
#include "program/command_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "program/options.hpp"

namespace ornavel {
namespace {

// Feeds argument lists to handle_command_line and compares the stop code, the parsed request and
// the text on both streams with what is expected. Most tests go through run, which captures the
// streams in strings and returns them in an Outcome; tables of cases then cover accepted lines,
// figures and mistakes. One test supplies its own option table to reach ambiguous abbreviations,
// and another holds the real table against the manual page. The last ones use a stream that
// refuses output and the real file descriptors 1 and 2.
struct Outcome {
  std::optional<int> code;
  RunRequest request;
  std::string out;
  std::string err;
};

// Takes the words after the program's name and puts the name in front, so the count passed on
// includes it. The list is a copy because of that insertion. No null pointer follows the last word
// here, so the count alone marks the end.
Outcome run(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "ornavel");
  std::ostringstream out, err;
  Outcome outcome;
  const CommandLine line = handle_command_line(static_cast<int>(arguments.size()), arguments.data(), out, err);
  outcome.code = line.stop_with;
  outcome.request = line.request;
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// "Ornavel <major>.<minor> (build <major>.<minor>.<patch>...)": the short
// release first, and the build's full version agreeing with it; then the
// copyright and the licence.
const std::regex kVersionLine(
    R"(Ornavel (\d+)\.(\d+) \(build \1\.\2\.\d+[^)\n]*\)\n)"
    "Copyright \\(C\\) 2026 The Ornavel authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n");

// Follows the mistake's own line on standard error. It is a string_view, so the tests turn it into
// a std::string before joining it to other text.
constexpr std::string_view kTryHelp = "Try 'ornavel --help' for more information.\n";

TEST(CommandLine, NoArgumentsRunsTheProgramSilently) {
  const Outcome o = run({});
  // No stop code means that the program goes on with the request; 0 and 2 are codes to stop with.
  EXPECT_FALSE(o.code.has_value());
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

TEST(CommandLine, VersionWithCopyrightAndLicenceOnStandardOutput) {
  // The last two spellings are starts of "version" that fit no other option's name.
  for (const char* spelling : {"--version", "-V", "--ver", "--vers"}) {
    SCOPED_TRACE(spelling);
    const Outcome o = run({spelling});
    ASSERT_TRUE(o.code.has_value());
    EXPECT_EQ(*o.code, 0);
    EXPECT_TRUE(std::regex_match(o.out, kVersionLine)) << o.out;
    EXPECT_EQ(o.err, "");
  }
}

TEST(CommandLine, HelpByEverySpelling) {
  // The full spelling's text is the yardstick, so this test shows only that the spellings agree;
  // the next one looks at what the text says.
  const std::string help = run({"--help"}).out;
  for (const char* spelling : {"-h", "--he", "--h"}) {
    SCOPED_TRACE(spelling);
    const Outcome o = run({spelling});
    EXPECT_EQ(o.code, std::optional<int>(0));
    EXPECT_EQ(o.out, help);
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndNothingOnStandardError) {
  const Outcome o = run({"--help"});
  ASSERT_TRUE(o.code.has_value());
  EXPECT_EQ(*o.code, 0);
  // rfind with position 0 can match only at the very start, so this tests for a prefix without
  // searching the whole text.
  EXPECT_EQ(o.out.rfind("Usage: ornavel", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("--help"), std::string::npos);
  EXPECT_NE(o.out.find("--version"), std::string::npos);
  for (const char* option : {"--table", "--export", "--scale", "--check", "--all", "--info", "--chain", "--aspect",
                             "--window-input", "F12", "FILE"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(o.out.find("elements.csv"), std::string::npos);
  EXPECT_EQ(o.out.back(), '\n');
  EXPECT_EQ(o.err, "");
}

TEST(CommandLine, TheFirstOfHelpAndVersionIsAnswered) {
  const Outcome version_first = run({"--version", "--help"});
  EXPECT_TRUE(std::regex_match(version_first.out, kVersionLine)) << version_first.out;
  EXPECT_EQ(version_first.err, "");

  const Outcome help_first = run({"--help", "--version"});
  EXPECT_EQ(help_first.out.rfind("Usage: ornavel", 0), 0u);
  // "(build " is part of the version text, so its absence shows that the second option was not
  // answered as well.
  EXPECT_EQ(help_first.out.find("(build "), std::string::npos) << "both texts were printed";
}

// What the program runs: the table, the mode, the picture and its scale.
TEST(CommandLine, TablesAndPicturesThatRun) {
  using Mode = RunRequest::Mode;
  struct Case {
    // More than a label: the loop below expects scale_given to be true exactly when this text
    // contains "--scale". A new case that sets the scale must therefore say so in its name, and
    // one that does not must avoid the word.
    const char* name;
    std::vector<const char*> arguments;
    Mode mode;
    std::string table;  // empty: elements.csv
    std::string picture;
    int scale;
  };
  const Case cases[] = {
      {"nothing: elements.csv in the window", {}, Mode::kWindow, "", "", 1},
      {"a plain word is the table", {"other.csv"}, Mode::kWindow, "other.csv", "", 1},
      {"a path, letter case kept", {"../Tables/Mine.CSV"}, Mode::kWindow, "../Tables/Mine.CSV", "", 1},
      {"--table", {"--table", "t.csv"}, Mode::kWindow, "t.csv", "", 1},
      {"--table=", {"--table=t.csv"}, Mode::kWindow, "t.csv", "", 1},
      {"--table takes a value that looks like an option", {"--table", "--odd.csv"}, Mode::kWindow, "--odd.csv",
       "", 1},
      {"after --, words that look like options", {"--", "--help"}, Mode::kWindow, "--help", "", 1},
      {"a value with an equals sign", {"a=b.csv"}, Mode::kWindow, "a=b.csv", "", 1},
      {"UTF-8 and spaces stay", {"caf\xc3\xa9 table.csv"}, Mode::kWindow, "caf\xc3\xa9 table.csv", "", 1},
      {"--export", {"--export", "c.png"}, Mode::kExport, "", "c.png", 1},
      {"--export= and a table", {"--export=out/c.PNG", "t.csv"}, Mode::kExport, "t.csv", "out/c.PNG", 1},
      {"--scale before --export", {"--scale", "3", "--export", "c.png"}, Mode::kExport, "", "c.png", 3},
      {"--scale= at most 8", {"t.csv", "--export", "c.png", "--scale=8"}, Mode::kExport, "t.csv", "c.png", 8},
      {"--check", {"--check"}, Mode::kCheck, "", "", 1},
      {"--check and a table", {"t.csv", "--check"}, Mode::kCheck, "t.csv", "", 1},
      {"--check --table", {"--check", "--table=t.csv"}, Mode::kCheck, "t.csv", "", 1},
      {"abbreviations (--sc for --scale), with and without =", {"--tab", "t.csv", "--expo=c.png", "--sc", "2"}, Mode::kExport, "t.csv",
       "c.png", 2},
      {"after --, a lone dash", {"--", "-"}, Mode::kWindow, "-", "", 1},
      {"--scale for the window", {"--scale", "2"}, Mode::kWindow, "", "", 2},
      {"--scale= for the window with --aspect", {"--aspect", "--scale=6", "t.csv"}, Mode::kWindow, "t.csv", "", 6},
  };
  {
    // These switches have no column in Case, so they are checked by hand: once given, and once
    // left out to show that the flag stays false by default. None of them changes the mode from
    // kWindow.
    const Outcome o = run({"--aspect", "t.csv"});
    EXPECT_FALSE(o.code.has_value());
    EXPECT_TRUE(o.request.aspect);
    EXPECT_EQ(o.request.mode, Mode::kWindow);
    EXPECT_FALSE(run({"t.csv"}).request.aspect);
    const Outcome window_input = run({"--window-input", "--aspect"});
    EXPECT_FALSE(window_input.code.has_value());
    EXPECT_TRUE(window_input.request.window_input);
    EXPECT_FALSE(run({"--aspect"}).request.window_input);
    // The switch stands after the table and before another switch, so its place among the words
    // does not matter.
    const Outcome explore = run({"t.csv", "--explore", "--aspect"});
    EXPECT_FALSE(explore.code.has_value());
    EXPECT_TRUE(explore.request.explore);
    EXPECT_EQ(explore.request.mode, Mode::kWindow);
    EXPECT_FALSE(run({"t.csv"}).request.explore);
  }
  // --all is accepted before --check as well as after it, so whether the two go together can be
  // judged only once the whole line is read.
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--check", "--all"}, std::vector<const char*>{"--all", "t.csv", "--check"}}) {
    const Outcome o = run(arguments);
    EXPECT_FALSE(o.code.has_value());
    EXPECT_TRUE(o.request.all);
    EXPECT_EQ(o.request.mode, Mode::kCheck);
  }
  EXPECT_FALSE(run({"--check"}).request.all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(c.arguments);
    EXPECT_FALSE(o.code.has_value());
    EXPECT_EQ(o.request.mode, c.mode);
    EXPECT_EQ(o.request.table.path, c.table);
    EXPECT_EQ(o.request.picture, c.picture);
    EXPECT_EQ(o.request.scale, c.scale);
    // The expectation is read from the case's name, not from its arguments. The abbreviation case
    // passes "--sc", and its name spells out "--scale" in brackets so that this line expects true.
    // Because scale_given is separate from scale, a scale left at 1 can be told from one that was
    // asked for.
    EXPECT_EQ(o.request.scale_given, std::string_view(c.name).find("--scale") != std::string_view::npos);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
  }
}

// --export with --view: the explorer's whole chart as a figure of --size.
TEST(CommandLine, FiguresOfAView) {
  struct Case {
    std::vector<const char*> arguments;
    std::string picture, view;
    int width, height;
  };
  // The first row gives no --size and so shows the default, 1600 by 1000. The third writes the
  // size with a capital X and uses both ends of the allowed range, 64 and 16384. The options come
  // in differing orders because --view may stand before or after the --export it belongs to.
  const Case cases[] = {
      {{"--export", "c.svg", "--view", "decay"}, "c.svg", "decay", 1600, 1000},
      {{"--view=half-life", "--export=out/C.PDF", "--size=1200x800"}, "out/C.PDF", "half-life", 1200, 800},
      {{"--export", "c.png", "--view", "grey", "--size", "64X16384"}, "c.png", "grey", 64, 16384},
      {{"t.csv", "--size", "3840x2160", "--export", "c.svg", "--view", "year"}, "c.svg", "year", 3840, 2160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture + " " + c.view);
    const Outcome o = run(c.arguments);
    // A refused line ends the case here and prints the parser's own message, instead of a row of
    // mismatched fields.
    ASSERT_FALSE(o.code.has_value()) << o.err;
    EXPECT_EQ(o.request.mode, RunRequest::Mode::kExport);
    EXPECT_EQ(o.request.picture, c.picture);
    EXPECT_EQ(o.request.view, c.view);
    EXPECT_EQ(o.request.figure_width, c.width);
    EXPECT_EQ(o.request.figure_height, c.height);
  }
  // Without --view the picture, as always.
  EXPECT_EQ(run({"--export", "c.png"}).request.view, "");
  // The text to find is one argument with a space in it, and it must reach the request whole,
  // neither split nor normalised.
  const Outcome around = run({"--export", "c.png", "--view", "decay", "--around", "uranium 238"});
  ASSERT_FALSE(around.code.has_value()) << around.err;
  EXPECT_EQ(around.request.around, "uranium 238");
  EXPECT_EQ(run({"--export", "c.png", "--view", "decay"}).request.around, "");
}

// A command line the program cannot follow: one line on standard error,
// nothing on standard output, status 2, the first mistake named.
TEST(CommandLine, MistakesStopWithOneLineAndStatus2) {
  struct Case {
    std::vector<const char*> arguments;
    // Only the mistake's own line, without its line feed; the loop at the end adds that and the
    // hint about --help.
    std::string line;
  };
  // Not const, because the sizes below are appended to it. The message about --export depends on
  // --view: without it only .png is offered, with it .svg, .pdf and .png. An option that needs a
  // value takes the next word even if that starts with a dash, so "--scale -1" is a bad number and
  // not an unknown option.
  std::vector<Case> cases = {
      {{"--x"}, "ornavel: unknown option '--x'"},
      {{"-x"}, "ornavel: unknown option '-x'"},
      {{"-xV"}, "ornavel: unknown option '-x'"},
      {{"--aspect", "-x", "a.csv"}, "ornavel: unknown option '-x'"},
      {{"-"}, "ornavel: unknown option '-'"},
      {{"--HELP"}, "ornavel: unknown option '--HELP'"},
      {{"--versions"}, "ornavel: unknown option '--versions'"},
      {{"--ver=1"}, "ornavel: option '--version' takes no value"},
      {{"--window-input=yes"}, "ornavel: option '--window-input' takes no value"},
      {{"--window-input", "--window-input"}, "ornavel: option '--window-input' given twice"},
      {{"--window-input", "--check"}, "ornavel: option '--window-input' is for the window, not '--check'"},
      {{"--export=c.png", "--window-input"}, "ornavel: option '--window-input' is for the window, not '--export'"},
      {{"--", "a.csv", "b.csv"}, "ornavel: one table only, not both 'a.csv' and 'b.csv'"},
      {{"--tab"}, "ornavel: option '--table' needs a value"},
      {{"--x=1"}, "ornavel: unknown option '--x=1'"},
      {{"--version=1"}, "ornavel: option '--version' takes no value"},
      {{"--help="}, "ornavel: option '--help' takes no value"},
      {{"a.csv", "--bad", "--worse"}, "ornavel: unknown option '--bad'"},
      // A line feed or an escape sequence must not break the line or reach the terminal.
      {{"--a\nb\x1b[2J\x7f"}, "ornavel: unknown option '--a\\x0Ab\\x1B[2J\\x7F'"},
      {{"a.csv", "b.csv"}, "ornavel: one table only, not both 'a.csv' and 'b.csv'"},
      {{"--table", "a.csv", "b\n.csv"}, "ornavel: one table only, not both 'a.csv' and 'b\\x0A.csv'"},
      {{""}, "ornavel: the table's name is empty"},
      {{"--table="}, "ornavel: the table's name is empty"},
      {{"--table"}, "ornavel: option '--table' needs a value"},
      {{"--export"}, "ornavel: option '--export' needs a value"},
      {{"--export", "c.png", "--scale"}, "ornavel: option '--scale' needs a value"},
      {{"--export", "chart"}, "ornavel: '--export' needs a file name ending in .png, not 'chart'"},
      {{"--export", "elements.csv"}, "ornavel: '--export' needs a file name ending in .png, not 'elements.csv'"},
      {{"--export", ".png"}, "ornavel: '--export' needs a file name ending in .png, not '.png'"},
      {{"--export", "dir/.png"}, "ornavel: '--export' needs a file name ending in .png, not 'dir/.png'"},
      {{"--export", "a.png", "--export", "b.png"}, "ornavel: option '--export' given twice"},
      {{"--export", "a.png", "--scale", "0"}, "ornavel: '--scale' takes a whole number from 1 to 8, not '0'"},
      {{"--export", "a.png", "--scale", "9"}, "ornavel: '--scale' takes a whole number from 1 to 8, not '9'"},
      {{"--export", "a.png", "--scale", "10"}, "ornavel: '--scale' takes a whole number from 1 to 8, not '10'"},
      {{"--export", "a.png", "--scale", "2.0"}, "ornavel: '--scale' takes a whole number from 1 to 8, not '2.0'"},
      {{"--export", "a.png", "--scale", "-1"}, "ornavel: '--scale' takes a whole number from 1 to 8, not '-1'"},
      {{"--export", "a.png", "--scale", " 2"}, "ornavel: '--scale' takes a whole number from 1 to 8, not ' 2'"},
      {{"--export", "a.png", "--scale=2", "--scale=2"}, "ornavel: option '--scale' given twice"},
      {{"--check", "--scale", "2"}, "ornavel: option '--scale' is for the window or '--export', not '--check'"},
      {{"--scale", "0"}, "ornavel: '--scale' takes a whole number from 1 to 8, not '0'"},
      {{"--check=t.csv"}, "ornavel: option '--check' takes no value"},
      {{"--check", "--check"}, "ornavel: option '--check' given twice"},
      {{"--check", "--export", "c.png"}, "ornavel: options '--check' and '--export' do not go together"},
      {{"--export", "c.png", "--check"}, "ornavel: options '--export' and '--check' do not go together"},
      {{"--check", "a.csv", "b.csv"}, "ornavel: one table only, not both 'a.csv' and 'b.csv'"},
      {{"--aspect=4:3"}, "ornavel: option '--aspect' takes no value"},
      {{"--aspect", "--aspect"}, "ornavel: option '--aspect' given twice"},
      {{"--aspect", "--export", "c.png"}, "ornavel: option '--aspect' is for the window, not '--export'"},
      {{"--check", "--aspect"}, "ornavel: option '--aspect' is for the window, not '--check'"},
      {{"--all"}, "ornavel: option '--all' goes with '--check'"},
      {{"--all", "--export", "c.png"}, "ornavel: option '--all' goes with '--check'"},
      {{"--check", "--all=yes"}, "ornavel: option '--all' takes no value"},
      {{"--check", "--all", "--all"}, "ornavel: option '--all' given twice"},
      {{"--explore", "--explore"}, "ornavel: option '--explore' given twice"},
      {{"--explore=yes"}, "ornavel: option '--explore' takes no value"},
      {{"--info", "U", "--explore"}, "ornavel: option '--explore' is for the window, not '--info'"},
      // The explorer's view as a figure.
      {{"--export", "c.svg"}, "ornavel: a figure 'c.svg' needs '--view NAME'"},
      {{"--export", "c.PDF", "t.csv"}, "ornavel: a figure 'c.PDF' needs '--view NAME'"},
      {{"--view", "decay", "--export", "c.txt"},
       "ornavel: '--export' needs a file name ending in .svg, .pdf or .png, not 'c.txt'"},
      {{"--view", "decay", "--export", "dir/.svg"},
       "ornavel: '--export' needs a file name ending in .svg, .pdf or .png, not 'dir/.svg'"},
      {{"--export", "c.svg", "--view", "rainbow"},
       "ornavel: '--view' takes grey, half-life, decay or year, not 'rainbow'"},
      {{"--export", "c.svg", "--view", "Decay"},
       "ornavel: '--view' takes grey, half-life, decay or year, not 'Decay'"},
      {{"--export", "c.svg", "--view"}, "ornavel: option '--view' needs a value"},
      {{"--export", "c.svg", "--view=grey", "--view=decay"}, "ornavel: option '--view' given twice"},
      {{"--view", "decay"}, "ornavel: option '--view' goes with '--export'"},
      {{"--check", "--view", "decay"}, "ornavel: option '--view' goes with '--export'"},
      {{"--export", "c.png", "--size", "800x600"}, "ornavel: option '--size' goes with '--view'"},
      {{"--export", "c.png", "--view", "grey", "--scale", "2"},
       "ornavel: options '--scale' and '--view' do not go together (a figure's size is '--size')"},
      {{"--export", "c.svg", "--view", "grey", "--size", "800x600", "--size", "800x600"},
       "ornavel: option '--size' given twice"},
      {{"--export", "c.png", "--around", "208Pb"}, "ornavel: option '--around' goes with '--view'"},
      {{"--export", "c.png", "--view", "grey", "--around="}, "ornavel: '--around' needs a record to find"},
      {{"--export", "c.png", "--view", "grey", "--around", "U", "--around", "Pb"},
       "ornavel: option '--around' given twice"},
  };
  // Each size breaks the rule in one way or another: a missing height or width, 63 just under the
  // lower limit, 16385 just over the upper one, a third part, a sign, a space, a trailing x, or a
  // number far too large.
  for (const char* size : {"800", "800x", "x600", "63x600", "800x16385", "800X600X2", "-800x600", "800x 600",
                           "0800x600x", "123456x600"}) {
    // All of them share one message that quotes the value as it was typed, so it is built from the
    // same string that is passed as the argument.
    cases.push_back({{"--export", "c.svg", "--view", "grey", "--size", size},
                     std::string("ornavel: '--size' takes WIDTHxHEIGHT, each from 64 to 16384, not '") + size + "'"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome o = run(c.arguments);
    // An assertion and not an expectation, because the next line dereferences the code.
    ASSERT_TRUE(o.code.has_value());
    EXPECT_EQ(*o.code, 2);
    EXPECT_EQ(o.out, "");
    // The whole text is compared, so a second complaint about a later word would fail the case
    // too. For "a.csv --bad --worse" only '--bad' may appear.
    EXPECT_EQ(o.err, c.line + "\n" + std::string(kTryHelp));
  }
}

// Abbreviations by a table whose names share a start, as a later option may
// share one with today's: a start that fits two is refused and names both; a
// whole name is never an abbreviation of a longer one.
TEST(CommandLine, AStartThatFitsSeveralOptionsIsRefused) {
  // The id decides what an option does, and the name only how it is typed. Here "expand" carries
  // kScale and "tab" carries kCheck, so "--expand=2" sets the scale and "--tab" asks for the
  // check. "export" and "expand" share the start "exp", and "tab" is itself the start of "table";
  // those two overlaps are what the test needs.
  static constexpr OptionSpec kAlike[] = {
      {OptionId::kExport, "export", '\0', "PICTURE.png", ""},
      {OptionId::kScale, "expand", '\0', "N", ""},
      {OptionId::kTable, "table", '\0', "FILE", ""},
      {OptionId::kCheck, "tab", '\0', "", ""},
  };
  // Like run, but calls the overload that takes the option table as an argument. It returns the
  // parsed line with the error text and drops what went to standard output.
  auto run_alike = [](std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "ornavel");
    std::ostringstream out, err;
    const CommandLine line =
        handle_command_line(static_cast<int>(arguments.size()), arguments.data(), kAlike, out, err);
    return std::make_pair(line, err.str());
  };
  // "exp" fits both names, so neither is chosen. The message lists them in the table's order,
  // "export" before "expand", which is not alphabetical.
  const auto [ambiguous, ambiguous_err] = run_alike({"--exp", "c.png"});
  EXPECT_EQ(ambiguous.stop_with, std::optional<int>(2));
  EXPECT_EQ(ambiguous_err, "ornavel: option '--exp' is ambiguous; possibilities: '--export' '--expand'\n" +
                               std::string(kTryHelp));
  // The value after the equals sign plays no part in the matching and is left out of the message,
  // which names '--ex' alone.
  const auto [with_value, with_value_err] = run_alike({"--ex=c.png"});
  EXPECT_EQ(with_value_err, "ornavel: option '--ex' is ambiguous; possibilities: '--export' '--expand'\n" +
                                std::string(kTryHelp));
  // One more letter settles each name: "expo" fits only "export" and "expa" only "expand". A
  // settled abbreviation takes its value like the full name, from the next word or after an equals
  // sign.
  const auto [longer, longer_err] = run_alike({"--expo", "c.png", "--expa=2"});
  EXPECT_FALSE(longer.stop_with.has_value()) << longer_err;
  EXPECT_EQ(longer.request.picture, "c.png");
  EXPECT_EQ(longer.request.scale, 2);
  const auto [whole, whole_err] = run_alike({"--tab"});  // "tab" itself, not "table" without its value
  EXPECT_FALSE(whole.stop_with.has_value()) << whole_err;
  EXPECT_EQ(whole.request.mode, RunRequest::Mode::kCheck);
}

// Read in order: what comes first decides, an answer or a mistake.
TEST(CommandLine, TheFirstOfAnAnswerAndAMistakeDecides) {
  // The table's name before --help is accepted and does not stop the reading; --help then answers
  // at once, so '--bad' is never reported.
  const Outcome help_first = run({"a.csv", "--help", "--bad"});
  EXPECT_EQ(help_first.code, std::optional<int>(0));
  EXPECT_EQ(help_first.out.rfind("Usage: ornavel", 0), 0u);
  EXPECT_EQ(help_first.err, "");

  // The mirror image: the mistake comes first, so the version is not printed although it was asked
  // for.
  const Outcome mistake_first = run({"--bad", "--version"});
  EXPECT_EQ(mistake_first.code, std::optional<int>(2));
  EXPECT_EQ(mistake_first.out, "");
  EXPECT_EQ(mistake_first.err, "ornavel: unknown option '--bad'\n" + std::string(kTryHelp));

  const Outcome table_value = run({"--table", "--help"});  // a value, not an option
  EXPECT_FALSE(table_value.code.has_value());
  EXPECT_EQ(table_value.request.table.path, "--help");
}

// The manual page's OPTIONS section (docs/ornavel.1.in) and the table of
// options agree: every option has one entry there, under its long name and
// its letter, and the page describes no option the program does not take.
TEST(CommandLine, TheManualPageDescribesEveryOptionOfTheTable) {
  // The path starts from a source directory set by the build, so the test does not depend on the
  // directory it is started from.
  std::ifstream page(std::string(ORNAVEL_SOURCE_DIR) + "/docs/ornavel.1.in");
  ASSERT_TRUE(page) << "no docs/ornavel.1.in";
  std::vector<std::string> labels;  // the line after each .TP of OPTIONS
  // Two flags carry the state from line to line: whether the reading is inside OPTIONS, and
  // whether the previous line was a .TP, which makes the current one a label.
  bool in_options = false, label_next = false;
  for (std::string line; std::getline(page, line);) {
    // Each .SH line sets the flag anew, so the next section's heading ends OPTIONS, and .TP
    // entries elsewhere on the page are not collected.
    if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    // This must come before label_next is set again, since the flag still speaks of the previous
    // line here. In the other order the .TP line itself would be taken as the label.
    if (label_next) labels.push_back(line);
    label_next = line == ".TP";
  }
  ASSERT_FALSE(labels.empty()) << "no entries under .SH OPTIONS";
  // A hyphen inside a name is written \- there too.
  const std::regex long_form(R"(\\-\\-([a-z](?:[a-z]|\\-)*))");
  // The letter must follow the start of the line, a space or a quote, and must not run on into
  // another letter or hyphen. So "\-V" gives V, while the second hyphen of "\-\-version" follows
  // another hyphen and gives nothing.
  const std::regex letter_form(R"((?:^|[\s"])\\-([A-Za-z])(?![A-Za-z-]))");
  std::set<std::string> described;  // "--name" and "-x", as the labels give them
  // One set of names for each label. Keeping them apart lets the test demand that an option's
  // letter stands in the same entry as its long name, which the merged set above could not show.
  std::vector<std::set<std::string>> entries;
  for (const std::string& label : labels) {
    std::set<std::string> names;
    for (std::sregex_iterator it(label.begin(), label.end(), long_form), end; it != end; ++it) {
      // The page's escaped hyphens become plain ones, so "window\-input" is stored as
      // "--window-input", the form that the option table's names give.
      names.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    }
    for (std::sregex_iterator it(label.begin(), label.end(), letter_form), end; it != end; ++it) {
      names.insert("-" + (*it)[1].str());
    }
    described.insert(names.begin(), names.end());
    entries.push_back(names);
  }
  std::set<std::string> in_table;
  // First direction, from the table to the page. The names gathered in in_table serve the opposite
  // check after the loop.
  for (const OptionSpec& option : kOptions) {
    const std::string name = "--" + std::string(option.name);
    in_table.insert(name);
    int entries_naming = 0;
    for (const auto& names : entries) {
      if (!names.count(name)) continue;
      ++entries_naming;
      // A letter of '\0' means that the option has no short form, so there is nothing to look for
      // in its entry.
      if (option.letter != '\0') {
        EXPECT_TRUE(names.count(std::string("-") + option.letter)) << name << "'s entry lacks -" << option.letter;
      }
    }
    // Exactly one: 0 means that the page leaves the option out, and 2 or more that it describes it
    // repeatedly.
    EXPECT_EQ(entries_naming, 1) << name << " has " << entries_naming << " entries in OPTIONS";
    if (option.letter != '\0') in_table.insert(std::string("-") + option.letter);
  }
  // Second direction, from the page to the table: it catches an entry that stayed on the page
  // after its option was renamed or removed. Letters are compared as well, since described holds
  // both forms.
  for (const std::string& name : described) {
    EXPECT_TRUE(in_table.count(name)) << "the page's OPTIONS describe " << name << ", which is not in the table";
  }
}

// A stream buffer that refuses every byte, as a full disk or a closed pipe does.
class RefusingBuffer : public std::streambuf {
 protected:
  // The stream calls this for a character when the buffer has no room, and this buffer never has
  // any. Returning eof reports the failure, which the stream then records in its state.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Longer text may come through here instead of overflow. A result of 0 says that none of it was
  // taken, so both ways of writing fail alike.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    const char* argv[] = {"ornavel", option};
    const std::optional<int> code = handle_command_line(2, argv, out, err).stop_with;
    ASSERT_TRUE(code.has_value());
    // A failed write has its own status, apart from the 2 of a mistyped line, and the message goes
    // to the other stream, which still works.
    EXPECT_EQ(*code, 255);
    EXPECT_EQ(err.str(), "ornavel: cannot write to standard output\n");
  }
}

// What the program's own entry point writes to the file descriptors 1 and 2.
class RealStreams : public ::testing::Test {
 protected:
  struct Captured {
    std::optional<int> code;
    std::string out;
    std::string err;
  };

  // Runs the entry point that takes no streams while descriptors 1 and 2 lead into pipes, then
  // puts them back and returns what was written. The order of the steps matters: flush, redirect,
  // call, flush, restore, close, read.
  static Captured call(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "ornavel");
    std::vector<char*> argv;
    for (const char* a : arguments) argv.push_back(const_cast<char*>(a));
    // The array ends with a null pointer, as the one given to main does. The count passed below
    // comes from arguments, so it does not include it.
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(::pipe(out_pipe), 0);
    EXPECT_EQ(::pipe(err_pipe), 0);
    // Text that is still buffered from earlier must leave through the real descriptors now;
    // otherwise it would end up in the pipes and count as the program's output.
    std::cout.flush();
    std::cerr.flush();
    // These duplicates are the only way back to the original targets once dup2 has replaced 1 and
    // 2.
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    Captured captured;
    captured.code = handle_command_line(static_cast<int>(arguments.size()), argv.data()).stop_with;
    // Flushed while 1 and 2 still lead to the pipes. After the restore, any buffered part of the
    // answer would go to the test's own output and be missing from the capture.
    std::cout.flush();
    std::cerr.flush();
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    // Descriptors 1 and 2 point back to their old targets by now, so closing out_pipe[1] and
    // err_pipe[1] closes the last write ends here. Without that, drain would never see the end of
    // the data and would wait for ever.
    for (int fd : {saved_out, saved_err, out_pipe[1], err_pipe[1]}) ::close(fd);
    // Reading starts only after the call has returned, so an answer must fit into the pipe's own
    // buffer. A longer one would block the call while it writes, with nobody reading.
    captured.out = drain(out_pipe[0]);
    captured.err = drain(err_pipe[0]);
    return captured;
  }

 private:
  // Reads to the end of the pipe and closes it, so the descriptor must not be used afterwards.
  static std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    // read returns 0 once the write ends are closed and the data is used up, and a negative number
    // on an error; both end the loop. Each piece is appended by its length, since read adds no
    // terminating zero.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
  }
};

TEST_F(RealStreams, AnswersGoToStandardOutputAndMistakesToStandardError) {
  // --version answers before "extra" is reached, so the further word changes nothing.
  const Captured version = call({"--version", "extra"});
  EXPECT_EQ(version.code, std::optional<int>(0));
  EXPECT_TRUE(std::regex_match(version.out, kVersionLine)) << version.out;
  EXPECT_EQ(version.err, "");

  const Captured help = call({"--help"});
  EXPECT_EQ(help.code, std::optional<int>(0));
  EXPECT_EQ(help.out.rfind("Usage: ornavel", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  // A plain word is a table's name, so this call has nothing to say and the program would go on.
  // It shows that the capture stays empty when nothing is written.
  const Captured table = call({"foo"});
  EXPECT_FALSE(table.code.has_value());
  EXPECT_EQ(table.out, "");
  EXPECT_EQ(table.err, "");

  const Captured mistake = call({"--foo"});
  EXPECT_EQ(mistake.code, std::optional<int>(2));
  EXPECT_EQ(mistake.out, "");
  EXPECT_EQ(mistake.err, "ornavel: unknown option '--foo'\n" + std::string(kTryHelp));
}

}  // namespace
}  // namespace ornavel
