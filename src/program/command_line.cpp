/*
 * Turns argv into a RunRequest, or into an exit code when the program should stop before running.
 * handle_command_line has a Parser walk the words through getopt_long; the take methods check and
 * store one option each and return a Stop, where monostate means go on. Rules between options are
 * tested after the walk, so they hold whatever the order of the words. A Mistake goes to err with
 * the usage code, an Answer (help or version) goes to out, and with neither of them stop_with is
 * left alone.
 */
#include "program/command_line.hpp"

#include <getopt.h>

#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chart/shown_text.hpp"
#include "explorer/colour_views.hpp"
#include "program/exit_codes.hpp"
#include "program/help_text.hpp"
#include "program/options.hpp"

namespace ornavel {

namespace {

constexpr std::string_view kTryHelp = "Try 'ornavel --help' for more information.\n";

// Writes the answer; a full disk or a closed pipe is not a success.
int answer(std::string_view text, std::ostream& out, std::ostream& err) {
  // The flush makes a write error show up here; without it, buffered text could still fail after
  // kOk was returned.
  out << text;
  out.flush();
  if (out) return exit_code::kOk;
  err << "ornavel: cannot write to standard output\n";
  return exit_code::kFatal;
}

// "name.ext" with `ext` three lower-case letters, in any letter case.
bool ends_with(std::string_view name, std::string_view ext) {
  // Five is one character, the dot and three letters: "a.png" is long enough, ".png" is not. The
  // test also keeps name.size() - 5 below from wrapping.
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
  // Starts at kOldGrey and takes kViewCount - 1 steps of next_view, so the list is complete only
  // while next_view visits each view once before it repeats.
  for (std::size_t i = 0; i < explorer::kViewCount; ++i, view = explorer::next_view(view)) {
    if (i > 0) names += i + 1 == explorer::kViewCount ? " or " : ", ";
    names += explorer::view_name(view);
  }
  return names;
}

// getopt_long's code for an option: its letter, else a code above every byte.
constexpr int kFirstLongCode = 256;
// A row without a letter gets 256 plus its index, row 3 giving 259, which no letter can equal.
// option_of_code reverses this by trying the rows, so a letter and its long name lead to the same
// OptionSpec.
int code_of(OptionTable options, std::size_t row) {
  return options[row].letter != '\0' ? options[row].letter : kFirstLongCode + static_cast<int>(row);
}
const OptionSpec* option_of_code(OptionTable options, int code) {
  for (std::size_t row = 0; row < options.size(); ++row) {
    if (code_of(options, row) == code) return &options[row];
  }
  return nullptr;
}

std::string dashed(const OptionSpec& option) { return "--" + std::string(option.name); }

// Walks the arguments in order through getopt_long; the first answer or
// mistake stops the walk.
class Parser {
 public:
  struct Answer { OptionId option; };
  struct Mistake { std::string line; };
  using Stop = std::variant<std::monostate, Answer, Mistake>;

  Parser(int argc, const char* const* argv, OptionTable options) : argv_(argv, argv + argc), options_(options) {}

  Stop parse(RunRequest& request) {
    std::vector<option> long_options;
    // "-": words that are no options come back in order, as code 1; ":": a
    // missing value is told apart from an unknown option.
    std::string letters = "-:";
    for (std::size_t row = 0; row < options_.size(); ++row) {
      const OptionSpec& spec = options_[row];
      const int has_value = spec.value.empty() ? no_argument : required_argument;
      // The names are literals, so NUL-terminated as getopt_long needs them.
      long_options.push_back({spec.name.data(), has_value, nullptr, code_of(options_, row)});
      if (spec.letter != '\0') letters += std::string(1, spec.letter) + (spec.value.empty() ? "" : ":");
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    const int argc = static_cast<int>(argv_.size());
    // getopt_long reorders only the array of pointers, never the arguments.
    std::vector<char*> argv;
    // A null word becomes an empty string, since getopt_long cannot take a null before the end; as
    // a table name it is then refused.
    for (int i = 0; i < argc; ++i) argv.push_back(const_cast<char*>(argv_[i] != nullptr ? argv_[i] : ""));
    argv.push_back(nullptr);
    opterr = 0;  // its messages are the program's own
    // GNU getopt_long takes 0, unlike 1, as an order to reset its hidden scanning state too, so a
    // second parse in one process starts clean.
    optind = 0;  // a fresh walk
    for (;;) {
      const int code = getopt_long(argc, argv.data(), letters.c_str(), long_options.data(), nullptr);
      if (code == -1) break;
      Stop stop;
      if (code == 1) {
        // A lone "-" would mean standard input to many programs; here it is
        // no table name unless it comes after "--".
        if (std::string_view(optarg) == "-") return Mistake{"ornavel: unknown option '-'"};
        stop = take_table(request, optarg);
      } else if (code == ':') {
        // optopt holds the code of the option that lacks its value, so one given by letter is
        // still reported under its long name.
        const OptionSpec* spec = option_of_code(options_, optopt);
        stop = Mistake{"ornavel: option '" + (spec ? dashed(*spec) : "-" + std::string(1, static_cast<char>(optopt))) +
                       "' needs a value"};
      } else if (code == '?') {
        stop = refused(argv[optind - 1]);
      } else {
        const std::string_view value = optarg != nullptr ? std::string_view(optarg) : std::string_view();
        // The lookup cannot be null: the codes that reach this branch are those listed above, each
        // made from a row as code_of makes it.
        stop = take(request, *option_of_code(options_, code), value);
      }
      if (!std::holds_alternative<std::monostate>(stop)) return stop;
    }
    for (int i = optind; i < argc; ++i) {  // after "--": every word is the table
      if (Stop stop = take_table(request, argv[i]); !std::holds_alternative<std::monostate>(stop)) return stop;
    }
    // From here on the whole line is known, so options can be held against each other.
    // mode_option_ names an option whenever the mode is not kWindow, because take_mode sets the
    // two together; the messages below rely on that.
    if (scale_given_ && request.mode != RunRequest::Mode::kExport && request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: option '--scale' is for the window or '--export', not '" + std::string(mode_option_) +
                     "'"};
    }
    if (!request.view.empty() && request.mode != RunRequest::Mode::kExport) {
      return Mistake{"ornavel: option '--view' goes with '--export'"};
    }
    // A non-empty view is the mark that '--view' was given, and the test above has tied it to
    // '--export', so '--size' and '--around' need no mode test of their own.
    if (size_given_ && request.view.empty()) return Mistake{"ornavel: option '--size' goes with '--view'"};
    if (around_given_ && request.view.empty()) return Mistake{"ornavel: option '--around' goes with '--view'"};
    if (scale_given_ && !request.view.empty()) {
      return Mistake{"ornavel: options '--scale' and '--view' do not go together (a figure's size is '--size')"};
    }
    // take_picture lets .svg and .pdf through because '--view' may come later in the line; now
    // that it has ended, a picture without a view must be a .png.
    if (request.mode == RunRequest::Mode::kExport && request.view.empty() && !ends_with_png(request.picture)) {
      return Mistake{"ornavel: a figure '" + printable(request.picture) + "' needs '--view NAME'"};
    }
    request.scale_given = scale_given_;
    if (request.all && request.mode != RunRequest::Mode::kCheck) {
      return Mistake{"ornavel: option '--all' goes with '--check'"};
    }
    if (request.aspect && request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: option '--aspect' is for the window, not '" + std::string(mode_option_) + "'"};
    }
    if (request.explore && request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: option '--explore' is for the window, not '" + std::string(mode_option_) + "'"};
    }
    if (request.window_input && request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: option '--window-input' is for the window, not '" + std::string(mode_option_) + "'"};
    }
    return {};
  }

 private:
  // One option and its value, as the table names it.
  Stop take(RunRequest& request, const OptionSpec& option, std::string_view value) {
    switch (option.id) {
      case OptionId::kHelp:
      // Ends the walk at once, so words after it are not looked at, while a mistake before it
      // wins: '--help' followed by an unknown option still prints the help.
      case OptionId::kVersion: return Answer{option.id};
      case OptionId::kTable: return take_table(request, value);
      case OptionId::kAspect: return take_flag(request.aspect, option);
      case OptionId::kExplore: return take_flag(request.explore, option);
      case OptionId::kWindowInput: return take_flag(request.window_input, option);
      case OptionId::kExport: return take_picture(request, value);
      case OptionId::kScale: return take_scale(request, value);
      case OptionId::kView: return take_view(request, value);
      case OptionId::kSize: return take_size(request, value);
      case OptionId::kAround: return take_around(request, value);
      case OptionId::kCheck: return take_mode(request, RunRequest::Mode::kCheck, "--check");
      case OptionId::kAll: return take_flag(request.all, option);
      case OptionId::kInfo: return take_query(request, RunRequest::Mode::kInfo, "--info", value);
      case OptionId::kChain: return take_query(request, RunRequest::Mode::kChain, "--chain", value);
    }
    return {};
  }

  // What getopt_long refused, said the program's way: an option given a value
  // it does not take, a start that fits several, or no option at all.
  // `argument` is the word refused when it was a long option (optopt 0 or an
  // option's code); for a letter, optopt alone says which.
  Stop refused(std::string_view argument) const {
    // A code that matches a row means the option itself is known and the trouble is the value
    // attached to it, as in '--check=x'.
    if (const OptionSpec* spec = option_of_code(options_, optopt)) {
      return Mistake{"ornavel: option '" + dashed(*spec) + "' takes no value"};
    }
    if (optopt != 0) {
      return Mistake{"ornavel: unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'"};
    }
    const std::size_t equals = argument.find('=');
    // For '--exp=a' equals is 5, so the name is the 3 characters from index 2, "exp". With no '='
    // the count stays npos and the name runs to the end.
    const std::string_view name = argument.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    std::vector<const OptionSpec*> fitting;
    for (const OptionSpec& option : options_) {
      // An exact name drops the longer names gathered so far, so one option's name may be the
      // start of another's.
      if (option.name == name) fitting.assign(1, &option);
      if (option.name == name) break;
      if (!name.empty() && option.name.rfind(name, 0) == 0) fitting.push_back(&option);
    }
    if (fitting.size() > 1) {
      std::string line = "ornavel: option '" + printable(argument.substr(0, equals)) + "' is ambiguous; possibilities:";
      for (const OptionSpec* option : fitting) line += " '" + dashed(*option) + "'";
      return Mistake{line};
    }
    return Mistake{"ornavel: unknown option '" + printable(argument) + "'"};
  }

  Stop take_flag(bool& flag, const OptionSpec& option) {
    if (flag) return Mistake{"ornavel: option '" + dashed(option) + "' given twice"};
    flag = true;
    return {};
  }

  Stop take_table(RunRequest& request, std::string_view value) {
    if (value.empty()) return Mistake{"ornavel: the table's name is empty"};
    // A bare word and the table option both come here, so a path already filled catches two tables
    // in whichever way they were given.
    if (!request.table.path.empty()) {
      return Mistake{"ornavel: one table only, not both '" + printable(request.table.path) + "' and '" +
                     printable(value) + "'"};
    }
    request.table.path = std::string(value);
    return {};
  }

  // --export, --check, --info and --chain each choose what the program does;
  // one choice only.
  Stop take_mode(RunRequest& request, RunRequest::Mode mode, std::string_view option) {
    // kWindow stands for no choice made yet. The same mode is tested first, so that a repeat gets
    // its own message instead of being called a clash with itself.
    if (request.mode == mode) return Mistake{"ornavel: option '" + std::string(option) + "' given twice"};
    if (request.mode != RunRequest::Mode::kWindow) {
      return Mistake{"ornavel: options '" + std::string(mode_option_) + "' and '" + std::string(option) +
                     "' do not go together"};
    }
    request.mode = mode;
    mode_option_ = option;
    return {};
  }

  Stop take_query(RunRequest& request, RunRequest::Mode mode, std::string_view option, std::string_view value) {
    // The mode is claimed before the query is stored, so a refused second option leaves the first
    // one's text in place.
    if (Stop stop = take_mode(request, mode, option); !std::holds_alternative<std::monostate>(stop)) return stop;
    request.query = std::string(value);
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
    // One character is enough only while kMaxScale is at most 9. This also shuts out signs, spaces
    // and leading zeros such as "02".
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
    // Gives 0 for whatever it refuses, which works as a failure mark as long as kMinFigureSide is
    // above 0. The limit of five digits keeps n at 99999 or less, so the sum cannot overflow.
    auto side = [](std::string_view digits) {
      int n = 0;
      if (digits.empty() || digits.size() > 5) return 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
      }
      return n >= kMinFigureSide && n <= kMaxFigureSide ? n : 0;
    };
    // The first x splits the value: "800x600" becomes "800" and "600", while "800x600x2" leaves
    // "600x2", which fails on its own x.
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

  std::vector<const char*> argv_;
  OptionTable options_;
  bool scale_given_ = false;
  bool size_given_ = false;
  bool around_given_ = false;
  std::string_view mode_option_;
};

}  // namespace

CommandLine handle_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  return handle_command_line(argc, argv, kOptions, out, err);
}

CommandLine handle_command_line(int argc, const char* const* argv, OptionTable options, std::ostream& out,
                                std::ostream& err) {
  CommandLine result;
  // The request is filled as the walk goes, so after a mistake it can hold part of the line;
  // stop_with is set in that case.
  const Parser::Stop stop = Parser(argc, argv, options).parse(result.request);
  if (const auto* mistake = std::get_if<Parser::Mistake>(&stop)) {
    err << mistake->line << '\n' << kTryHelp;
    err.flush();
    result.stop_with = exit_code::kUsage;
  } else if (const auto* request = std::get_if<Parser::Answer>(&stop)) {
    result.stop_with = answer(request->option == OptionId::kHelp ? usage(options) : version_text(), out, err);
  }
  return result;
}

CommandLine handle_command_line(int argc, char** argv) {
  return handle_command_line(argc, argv, std::cout, std::cerr);
}

}  // namespace ornavel
