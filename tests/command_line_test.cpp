// The command line: --help and --version answer on standard output and stop
// the program with 0; everything else is ignored with one warning line each.
#include "program/command_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace ornavel {
namespace {

struct Outcome {
  std::optional<int> code;
  std::string out;
  std::string err;
};

Outcome run(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "ornavel");
  std::ostringstream out, err;
  Outcome outcome;
  outcome.code = handle_command_line(static_cast<int>(arguments.size()), arguments.data(), out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// "Ornavel <major>.<minor> (build <major>.<minor>.<patch>...)": the short
// release first, and the build's full version agreeing with it.
const std::regex kVersionLine(R"(Ornavel (\d+)\.(\d+) \(build \1\.\2\.\d+[^)\n]*\)\n)");

TEST(CommandLine, NoArgumentsRunsTheProgramSilently) {
  const Outcome o = run({});
  EXPECT_FALSE(o.code.has_value());
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

TEST(CommandLine, VersionIsOneLineOnStandardOutput) {
  const Outcome o = run({"--version"});
  ASSERT_TRUE(o.code.has_value());
  EXPECT_EQ(*o.code, 0);
  EXPECT_TRUE(std::regex_match(o.out, kVersionLine)) << o.out;
  EXPECT_EQ(o.err, "");
}

TEST(CommandLine, HelpNamesBothOptionsAndNothingElseOnStandardError) {
  const Outcome o = run({"--help"});
  ASSERT_TRUE(o.code.has_value());
  EXPECT_EQ(*o.code, 0);
  EXPECT_EQ(o.out.rfind("Usage: ornavel", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("--help"), std::string::npos);
  EXPECT_NE(o.out.find("--version"), std::string::npos);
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
  EXPECT_EQ(help_first.out.find("(build "), std::string::npos) << "both texts were printed";
}

// Arguments that are not exactly one of the two options are ignored: the
// program runs, and standard error names each one on a line of its own.
TEST(CommandLine, OtherArgumentsAreIgnoredWithOneWarningLineEach) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    std::string warnings;
  };
  const Case cases[] = {
      {"a plain word", {"foo"}, "ornavel: ignoring argument 'foo'\n"},
      {"two, in order", {"a", "b c"},
       "ornavel: ignoring argument 'a'\nornavel: ignoring argument 'b c'\n"},
      {"an empty argument", {""}, "ornavel: ignoring argument ''\n"},
      {"a short option", {"-h"}, "ornavel: ignoring argument '-h'\n"},
      {"option letter case", {"--HELP"}, "ornavel: ignoring argument '--HELP'\n"},
      {"an option with a value", {"--version=1"}, "ornavel: ignoring argument '--version=1'\n"},
      {"an abbreviation", {"--vers"}, "ornavel: ignoring argument '--vers'\n"},
      {"the option separator", {"--"}, "ornavel: ignoring argument '--'\n"},
      {"a table's name", {"other.csv"}, "ornavel: ignoring argument 'other.csv'\n"},
      // A line feed or an escape sequence must not break the line or reach the terminal.
      {"control bytes", {"a\nb\x1b[2Jc\x7f"}, "ornavel: ignoring argument 'a\\x0Ab\\x1B[2Jc\\x7F'\n"},
      {"UTF-8 stays readable", {"caf\xc3\xa9"}, "ornavel: ignoring argument 'caf\xc3\xa9'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(c.arguments);
    EXPECT_FALSE(o.code.has_value());
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.warnings);
  }
}

TEST(CommandLine, IgnoredArgumentsAreNamedAlsoWhenAnOptionStopsTheProgram) {
  const Outcome o = run({"foo", "--version", "bar"});
  ASSERT_TRUE(o.code.has_value());
  EXPECT_EQ(*o.code, 0);
  EXPECT_TRUE(std::regex_match(o.out, kVersionLine)) << o.out;
  EXPECT_EQ(o.err, "ornavel: ignoring argument 'foo'\nornavel: ignoring argument 'bar'\n");
}

// A stream buffer that refuses every byte, as a full disk or a closed pipe does.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    const char* argv[] = {"ornavel", option};
    const std::optional<int> code = handle_command_line(2, argv, out, err);
    ASSERT_TRUE(code.has_value());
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

  static Captured call(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "ornavel");
    std::vector<char*> argv;
    for (const char* a : arguments) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(::pipe(out_pipe), 0);
    EXPECT_EQ(::pipe(err_pipe), 0);
    std::cout.flush();
    std::cerr.flush();
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    Captured captured;
    captured.code = handle_command_line(static_cast<int>(arguments.size()), argv.data());
    std::cout.flush();
    std::cerr.flush();
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    for (int fd : {saved_out, saved_err, out_pipe[1], err_pipe[1]}) ::close(fd);
    captured.out = drain(out_pipe[0]);
    captured.err = drain(err_pipe[0]);
    return captured;
  }

 private:
  static std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
  }
};

TEST_F(RealStreams, AnswersGoToStandardOutputAndWarningsToStandardError) {
  const Captured version = call({"--version", "extra"});
  EXPECT_EQ(version.code, std::optional<int>(0));
  EXPECT_TRUE(std::regex_match(version.out, kVersionLine)) << version.out;
  EXPECT_EQ(version.err, "ornavel: ignoring argument 'extra'\n");

  const Captured help = call({"--help"});
  EXPECT_EQ(help.code, std::optional<int>(0));
  EXPECT_EQ(help.out.rfind("Usage: ornavel", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  const Captured ignored = call({"foo"});
  EXPECT_FALSE(ignored.code.has_value());
  EXPECT_EQ(ignored.out, "");
  EXPECT_EQ(ignored.err, "ornavel: ignoring argument 'foo'\n");
}

}  // namespace
}  // namespace ornavel
