#include "program/command_line.hpp"

#include <iostream>
#include <string>
#include <string_view>
#include <variant>

#include "program/shipped_table.hpp"
#include "program/printable.hpp"
#include "program/version.hpp"

namespace ornavel {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 255;

constexpr std::string_view kUsageStart =
    "Usage: ornavel [--aspect] [--scale N] [FILE]\n"
    "       ornavel --export PICTURE.png [--scale N] [FILE]\n"
    "       ornavel --check [--all] [FILE]\n"
    "       ornavel --help | --version\n"
    "\n"
    "Reads the table FILE (without it, elements.csv from the current directory)\n"
    "and draws one pixel per record in a 320x200 window, grey by half-life, then\n"
    "waits for ENTER at the prompt. Ctrl-C there ends the program with *Break*.\n"
    "When standard input is not a terminal, the answer line is read from it.\n"
    "The shipped chart: ornavel ";  // the installed table follows

constexpr std::string_view kUsageOptions =
    "\n"
    "\n"
    "  FILE, --table FILE    the table to draw, opened by exactly that name\n"
    "                          ornavel ~/tables/light.csv\n"
    "                          ornavel --table -odd-name.csv\n"
    "  --aspect              the window at the old screen's 4:3 shape, each row 1.2\n"
    "                        times as tall (960x720 at 3x), crisp\n"
    "                          ornavel --aspect\n"
    "  --export PICTURE.png  open no window: write the chart as the window shows\n"
    "                        it at the prompt into a PNG file, replaced whole\n"
    "                          ornavel --export chart.png\n"
    "  --scale N             each pixel as N x N (1 to 8): the window's first size\n"
    "                        (chosen from the screen's resolution if not given,\n"
    "                        3 at 96 dpi; never larger than the screen), or with\n"
    "                        --export the picture's (1 if not given)\n"
    "                          ornavel --scale 2\n"
    "                          ornavel --export chart-960x600.png --scale 3\n"
    "  --check               open no window: read the table by the chart's rules and\n"
    "                        list what makes the chart differ from what it seems to\n"
    "                        say, as FILE:LINE:COLUMN: warning: record N, field F: ...\n"
    "                          ornavel --check ~/tables/light.csv\n"
    "  --all                 with --check: also the findings that follow from a\n"
    "                        slide of the fields out of their lines, not only\n"
    "                        their number\n"
    "  --help                show this text and exit\n"
    "  --version             show the version and exit: ornavel --version\n"
    "  --                    every argument after it is the table: ornavel -- --odd.csv\n"
    "\n"
    "In the window, the title names the record under the pointer, and F12 saves\n"
    "the picture to ornavel-YYYYMMDD-HHMMSS.png in the current directory.\n"
    "\n"
    "Exit status: 0; 1 when --export cannot write its picture; 2 for a command\n"
    "line the program cannot follow; 255 after a fatal report. --check: 0 for a\n"
    "table without findings, 1 with findings, 2 for one that cannot be read.\n"
    "More in the manual page ornavel(1).\n";

std::string usage() {
  return std::string(kUsageStart) + std::string(kShippedTable) + std::string(kUsageOptions);
}

std::string version_line() {
  return "Ornavel " + std::string(kRelease) + " (build " + std::string(kBuildVersion) + ")\n";
}

// Writes the answer; a full disk or a closed pipe is not a success.
int answer(std::string_view text, std::ostream& out, std::ostream& err) {
  out << text;
  out.flush();
  if (out) return kExitOk;
  err << "ornavel: cannot write to standard output\n";
  return kExitFailure;
}

bool ends_with_png(std::string_view name) {
  if (name.size() < 5) return false;  // a name before the suffix
  std::string_view suffix = name.substr(name.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return suffix[0] == '.' && lower(suffix[1]) == 'p' && lower(suffix[2]) == 'n' && lower(suffix[3]) == 'g' &&
         name[name.size() - 5] != '/';
}

// Walks the arguments; the first answer or mistake stops the walk.
class Parser {
 public:
  struct Answer { std::string_view option; };
  struct Mistake { std::string line; };
  using Stop = std::variant<std::monostate, Answer, Mistake>;

  Parser(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  Stop parse(RunRequest& request) {
    bool options_end = false;
    for (i_ = 1; i_ < argc_; ++i_) {
      const std::string_view argument = arg(i_);
      if (options_end || argument.empty() || argument[0] != '-') {
        if (Stop stop = take_table(request, argument); !std::holds_alternative<std::monostate>(stop)) return stop;
        continue;
      }
      if (argument == "--") {
        options_end = true;
        continue;
      }
      const std::size_t equals = argument.find('=');
      const std::string_view name = argument.substr(0, equals);
      std::optional<std::string_view> inline_value;
      if (equals != std::string_view::npos && argument.rfind("--", 0) == 0) inline_value = argument.substr(equals + 1);
      if (!inline_value) {
        if (argument == "--help" || argument == "--version") return Answer{argument};
      } else if (name == "--help" || name == "--version") {
        return Mistake{"ornavel: option '" + std::string(name) + "' takes no value"};
      }

      if (name == "--aspect") {
        if (inline_value) return Mistake{"ornavel: option '--aspect' takes no value"};
        if (request.aspect) return Mistake{"ornavel: option '--aspect' given twice"};
        request.aspect = true;
        continue;
      }
      if (name == "--all") {
        if (inline_value) return Mistake{"ornavel: option '--all' takes no value"};
        if (request.all) return Mistake{"ornavel: option '--all' given twice"};
        request.all = true;
        continue;
      }
      if (name == "--check") {
        if (inline_value) return Mistake{"ornavel: option '--check' takes no value"};
        if (Stop stop = take_mode(request, RunRequest::Mode::kCheck, name); !std::holds_alternative<std::monostate>(stop)) return stop;
        continue;
      }
      if (name == "--table" || name == "--export" || name == "--scale") {
        std::string_view value;
        if (inline_value) {
          value = *inline_value;
        } else if (i_ + 1 < argc_) {
          value = arg(++i_);
        } else {
          return Mistake{"ornavel: option '" + std::string(name) + "' needs a value"};
        }
        Stop stop = name == "--table" ? take_table(request, value)
                    : name == "--export" ? take_picture(request, value)
                                         : take_scale(request, value);
        if (!std::holds_alternative<std::monostate>(stop)) return stop;
        continue;
      }
      return Mistake{"ornavel: unknown option '" + printable(argument) + "'"};
    }
    if (scale_given_ && request.mode == RunRequest::Mode::kCheck) {
      return Mistake{"ornavel: option '--scale' is for the window or '--export', not '--check'"};
    }
    request.scale_given = scale_given_;
    if (request.all && request.mode != RunRequest::Mode::kCheck) {
      return Mistake{"ornavel: option '--all' goes with '--check'"};
    }
    if (request.aspect && request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: option '--aspect' is for the window, not '" + std::string(mode_option_) + "'"};
    }
    return {};
  }

 private:
  std::string_view arg(int i) const { return argv_[i] != nullptr ? argv_[i] : ""; }

  Stop take_table(RunRequest& request, std::string_view value) {
    if (value.empty()) return Mistake{"ornavel: the table's name is empty"};
    if (!request.table.path.empty()) {
      return Mistake{"ornavel: one table only, not both '" + printable(request.table.path) + "' and '" +
                     printable(value) + "'"};
    }
    request.table.path = std::string(value);
    return {};
  }

  // --export and --check each choose what the program does; one choice only.
  Stop take_mode(RunRequest& request, RunRequest::Mode mode, std::string_view option) {
    if (request.mode == mode) return Mistake{"ornavel: option '" + std::string(option) + "' given twice"};
    if (request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: options '" + std::string(mode_option_) + "' and '" + std::string(option) +
                     "' do not go together"};
    }
    request.mode = mode;
    mode_option_ = option;
    return {};
  }

  Stop take_picture(RunRequest& request, std::string_view value) {
    // A name the program would not call a picture is more likely a slip that
    // would replace a table than a wish.
    if (request.mode != RunRequest::Mode::kExport && !ends_with_png(value)) {
      return Mistake{"ornavel: '--export' needs a file name ending in .png, not '" + printable(value) + "'"};
    }
    if (Stop stop = take_mode(request, RunRequest::Mode::kExport, "--export"); !std::holds_alternative<std::monostate>(stop)) {
      return stop;
    }
    request.picture = std::string(value);
    return {};
  }

  Stop take_scale(RunRequest& request, std::string_view value) {
    if (scale_given_) return Mistake{"ornavel: option '--scale' given twice"};
    const bool single_digit = value.size() == 1 && value[0] >= '1' && value[0] <= '0' + kMaxScale;
    if (!single_digit) {
      return Mistake{"ornavel: '--scale' takes a whole number from 1 to " + std::to_string(kMaxScale) +
                     ", not '" + printable(value) + "'"};
    }
    request.scale = value[0] - '0';
    scale_given_ = true;
    return {};
  }

  int argc_;
  const char* const* argv_;
  int i_ = 1;
  bool scale_given_ = false;
  std::string_view mode_option_;
};

}  // namespace

CommandLine handle_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CommandLine result;
  const Parser::Stop stop = Parser(argc, argv).parse(result.request);
  if (const auto* mistake = std::get_if<Parser::Mistake>(&stop)) {
    err << mistake->line << '\n';
    err.flush();
    result.stop_with = kExitUsage;
  } else if (const auto* request = std::get_if<Parser::Answer>(&stop)) {
    result.stop_with = answer(request->option == "--help" ? usage() : version_line(), out, err);
  }
  return result;
}

CommandLine handle_command_line(int argc, char** argv) {
  return handle_command_line(argc, argv, std::cout, std::cerr);
}

}  // namespace ornavel
