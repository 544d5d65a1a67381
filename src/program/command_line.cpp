#include "program/command_line.hpp"

#include <iostream>
#include <string>
#include <string_view>
#include <variant>

#include "explorer/colour_views.hpp"
#include "program/installed_table.hpp"
#include "program/printable.hpp"
#include "program/version.hpp"

namespace ornavel {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 255;

constexpr std::string_view kUsageStart =
    "Usage: ornavel [--aspect] [--explore] [FILE]\n"
    "       ornavel --export PICTURE.png [--scale N] [FILE]\n"
    "       ornavel --export FIGURE.svg|.pdf|.png --view NAME [--size WxH]\n"
    "               [--around QUERY] [FILE]\n"
    "       ornavel --check [FILE]\n"
    "       ornavel --info QUERY [FILE] | --chain QUERY [FILE]\n"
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
    "  --explore             the window opens on the explorer (F2 goes to the chart)\n"
    "                          ornavel --explore\n"
    "  --export PICTURE.png  open no window: write the chart as the window shows\n"
    "                        it at the prompt into a PNG file, replaced whole\n"
    "                          ornavel --export chart.png\n"
    "  --scale N             with --export: each pixel as N x N (1 to 8; 1 if not given)\n"
    "                          ornavel --export chart-960x600.png --scale 3\n"
    "  --view NAME           with --export: write the explorer's whole chart instead,\n"
    "                        coloured by the view NAME (grey, half-life, decay or\n"
    "                        year), with its axes and legend; SVG and PDF as vectors\n"
    "                          ornavel --export chart.svg --view decay\n"
    "  --size WxH            with --view: the figure's size in pixels (64 to 16384\n"
    "                        each; 1600x1000 if not given)\n"
    "                          ornavel --export chart.pdf --view half-life --size 1200x800\n"
    "  --around QUERY        with --view: the region around the record a search for\n"
    "                        QUERY finds (208Pb, lead-208, Z=82 ...), at the closest\n"
    "                        zoom, names and half-lives shown\n"
    "                          ornavel --export lead.png --view decay --around 208Pb\n"
    "  --check               open no window: read the table by the chart's rules and\n"
    "                        list what makes the chart differ from what it seems to\n"
    "                        say, as FILE:LINE:COLUMN: record N, field F: message\n"
    "                          ornavel --check ~/tables/light.csv\n"
    "  --info QUERY          open no window: print every field of the first record\n"
    "                        the search finds (238U, U-238, uranium 238, Z=92),\n"
    "                        its half-life in seconds and its old grey\n"
    "                          ornavel --info uranium-238\n"
    "  --chain QUERY         open no window: print that record's decay chain by the\n"
    "                        largest branch, one step a line: parent, mode,\n"
    "                        daughter, half-life\n"
    "                          ornavel --chain 238U\n"
    "  --help                show this text and exit\n"
    "  --version             show the version and exit: ornavel --version\n"
    "  --                    every argument after it is the table: ornavel -- --odd.csv\n"
    "\n"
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

// Whether `name` ends in `.ext` (three letters, any case) after a name.
bool ends_with(std::string_view name, std::string_view ext) {
  if (name.size() < 5) return false;  // a name before the suffix
  std::string_view suffix = name.substr(name.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return suffix[0] == '.' && lower(suffix[1]) == ext[0] && lower(suffix[2]) == ext[1] && lower(suffix[3]) == ext[2] &&
         name[name.size() - 5] != '/';
}
bool ends_with_png(std::string_view name) { return ends_with(name, "png"); }
bool names_a_figure(std::string_view name) {
  return ends_with(name, "png") || ends_with(name, "svg") || ends_with(name, "pdf");
}

// "grey, half-life, decay or year": the views --view knows.
std::string view_names() {
  std::string names;
  explorer::View view = explorer::View::kOldGrey;
  for (std::size_t i = 0; i < explorer::kViewCount; ++i, view = explorer::next_view(view)) {
    if (i > 0) names += i + 1 == explorer::kViewCount ? " or " : ", ";
    names += explorer::view_name(view);
  }
  return names;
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
      if (name == "--explore") {
        if (inline_value) return Mistake{"ornavel: option '--explore' takes no value"};
        if (request.explore) return Mistake{"ornavel: option '--explore' given twice"};
        request.explore = true;
        continue;
      }
      if (name == "--check") {
        if (inline_value) return Mistake{"ornavel: option '--check' takes no value"};
        if (Stop stop = take_mode(request, RunRequest::Mode::kCheck, name); !std::holds_alternative<std::monostate>(stop)) return stop;
        continue;
      }
      if (name == "--info" || name == "--chain") {
        std::string_view value;
        if (inline_value) {
          value = *inline_value;
        } else if (i_ + 1 < argc_) {
          value = arg(++i_);
        } else {
          return Mistake{"ornavel: option '" + std::string(name) + "' needs a value"};
        }
        const auto mode = name == "--info" ? RunRequest::Mode::kInfo : RunRequest::Mode::kChain;
        if (Stop stop = take_mode(request, mode, name); !std::holds_alternative<std::monostate>(stop)) return stop;
        request.query = std::string(value);
        continue;
      }
      if (name == "--table" || name == "--export" || name == "--scale" || name == "--view" || name == "--size" ||
          name == "--around") {
        std::string_view value;
        if (inline_value) {
          value = *inline_value;
        } else if (i_ + 1 < argc_) {
          value = arg(++i_);
        } else {
          return Mistake{"ornavel: option '" + std::string(name) + "' needs a value"};
        }
        Stop stop = name == "--table"    ? take_table(request, value)
                    : name == "--export" ? take_picture(request, value)
                    : name == "--view"   ? take_view(request, value)
                    : name == "--size"   ? take_size(request, value)
                    : name == "--around" ? take_around(request, value)
                                         : take_scale(request, value);
        if (!std::holds_alternative<std::monostate>(stop)) return stop;
        continue;
      }
      return Mistake{"ornavel: unknown option '" + printable(argument) + "'"};
    }
    if (scale_given_ && request.mode != RunRequest::Mode::kExport) {
      return Mistake{"ornavel: option '--scale' goes with '--export'"};
    }
    if (!request.view.empty() && request.mode != RunRequest::Mode::kExport) {
      return Mistake{"ornavel: option '--view' goes with '--export'"};
    }
    if (size_given_ && request.view.empty()) return Mistake{"ornavel: option '--size' goes with '--view'"};
    if (around_given_ && request.view.empty()) return Mistake{"ornavel: option '--around' goes with '--view'"};
    if (scale_given_ && !request.view.empty()) {
      return Mistake{"ornavel: options '--scale' and '--view' do not go together (a figure's size is '--size')"};
    }
    if (request.mode == RunRequest::Mode::kExport && request.view.empty() && !ends_with_png(request.picture)) {
      return Mistake{"ornavel: a figure '" + printable(request.picture) + "' needs '--view NAME'"};
    }
    if (request.explore && request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: option '--explore' is for the window, not '" + std::string(mode_option_) + "'"};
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
    if (request.mode != RunRequest::Mode::kExport && !names_a_figure(value)) {
      if (!request.view.empty()) {
        return Mistake{"ornavel: '--export' needs a file name ending in .svg, .pdf or .png, not '" +
                       printable(value) + "'"};
      }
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

  Stop take_view(RunRequest& request, std::string_view value) {
    if (!request.view.empty()) return Mistake{"ornavel: option '--view' given twice"};
    if (!explorer::view_named(value)) {
      return Mistake{"ornavel: '--view' takes " + view_names() + ", not '" + printable(value) + "'"};
    }
    request.view = std::string(value);
    return {};
  }

  // WxH, each side a whole number from kMinFigureSide to kMaxFigureSide.
  Stop take_size(RunRequest& request, std::string_view value) {
    if (size_given_) return Mistake{"ornavel: option '--size' given twice"};
    auto side = [](std::string_view digits) {
      int n = 0;
      if (digits.empty() || digits.size() > 5) return 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
      }
      return n >= kMinFigureSide && n <= kMaxFigureSide ? n : 0;
    };
    const std::size_t x = value.find_first_of("xX");
    const int width = x == std::string_view::npos ? 0 : side(value.substr(0, x));
    const int height = x == std::string_view::npos ? 0 : side(value.substr(x + 1));
    if (width == 0 || height == 0) {
      return Mistake{"ornavel: '--size' takes WIDTHxHEIGHT, each from " + std::to_string(kMinFigureSide) + " to " +
                     std::to_string(kMaxFigureSide) + ", not '" + printable(value) + "'"};
    }
    request.figure_width = width;
    request.figure_height = height;
    size_given_ = true;
    return {};
  }

  Stop take_around(RunRequest& request, std::string_view value) {
    if (around_given_) return Mistake{"ornavel: option '--around' given twice"};
    if (value.empty()) return Mistake{"ornavel: '--around' needs a record to find"};
    request.around = std::string(value);
    around_given_ = true;
    return {};
  }

  int argc_;
  const char* const* argv_;
  int i_ = 1;
  bool scale_given_ = false;
  bool size_given_ = false;
  bool around_given_ = false;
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
