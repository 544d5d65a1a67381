// Every example table of the user's guide (docs/table-format.md) is a file in
// docs/examples/ with the bytes the guide shows, and reads, by the program's
// own reader and colour rule and by `ornavel --check`, as
// tests/table_guide_examples.txt says.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chart/colour_rule.hpp"
#include "chart/table_check.hpp"
#include "chart/table_reader.hpp"
#include "support/memory_files.hpp"

namespace ornavel {
namespace {

const std::string kExamples = std::string(ORNAVEL_SOURCE_DIR) + "/docs/examples";

// Filled in two steps: guide_examples() sets the members up to `final_line_end` from the guide,
// then load_examples() adds `expect` and `table`. An empty `file` means that the line below the
// example did not name one.
struct Example {
  int line = 0;  // of the guide's opening fence
  std::vector<std::string> lines;
  std::string file;      // its name in docs/examples/
  std::string line_end;  // as the guide says: "\r\n", "\r" or "\n"
  bool final_line_end = true;
  std::map<std::string, std::string> expect;
  std::string table;  // the file's bytes
};

std::string replace_tokens(std::string text) {
  // NUL is built with a length because a plain "\0" literal would become an empty string, and the
  // token would vanish instead of turning into a byte.
  const std::pair<std::string, std::string> tokens[] = {
      {"<SP>", " "}, {"<TAB>", "\t"}, {"<NUL>", std::string(1, '\0')}, {"<SUB>", "\x1a"}};
  for (const auto& [token, byte] : tokens) {
    for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), byte);
  }
  return text;
}

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened gives an empty
// string, which then differs from the lines of the guide.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The guide's example tables: every fenced block tagged csv, its lines as
// shown, and the line below it that names its file and its line ends.
std::vector<Example> guide_examples() {
  // The \1 makes the link's text and its target name the same file. Group 3 is optional: with
  // "lines ended by CR LF but the last" it matches, and the last line of the table gets no line
  // end.
  static const std::regex kFileLine(
      R"(File: \[examples/([a-z0-9-]+\.csv)\]\(examples/\1\), lines ended by (CR LF|CR alone|LF alone)( but the last)?\.)");
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/docs/table-format.md");
  std::vector<Example> examples;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line != "```csv") continue;
    Example example;
    example.line = number;
    while (std::getline(in, line) && line != "```") {
      ++number;
      example.lines.push_back(line);
    }
    ++number;
    std::smatch m;
    if (std::getline(in, line) && std::regex_match(line, m, kFileLine)) {
      example.file = m[1];
      example.line_end = m[2] == "CR LF" ? "\r\n" : m[2] == "CR alone" ? "\r" : "\n";
      example.final_line_end = !m[3].matched;
    } else {
      // The example is kept all the same, with `file` empty, and load_examples() passes over it.
      ADD_FAILURE() << "docs/table-format.md:" << number + 1 << ": the example's file is not named below it";
    }
    ++number;
    examples.push_back(example);
  }
  return examples;
}

// The entries of the expectations file, by file name.
std::map<std::string, std::map<std::string, std::string>> expected_outcomes() {
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/tests/table_guide_examples.txt");
  std::map<std::string, std::map<std::string, std::string>> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("== ", 0) != 0) continue;
    std::istringstream words(line.substr(3));
    std::string name;
    words >> name;
    // Has to come before the lookup below, which creates the entry and would make the count 1.
    EXPECT_EQ(entries.count(name), 0u) << "tests/table_guide_examples.txt:" << number << ": a second entry for " << name;
    auto& expect = entries[name];
    for (std::string word; words >> word;) {
      // Splits at the first "=": the word "records=2" sets `records` to "2". Words without one are
      // passed over.
      if (auto eq = word.find('='); eq != std::string::npos) expect[word.substr(0, eq)] = word.substr(eq + 1);
    }
  }
  return entries;
}

// Each example with its entry and its file, whose bytes must be the lines the
// guide shows with the line ends it names.
std::vector<Example> load_examples() {
  // The check goes both ways: an example needs an entry and a file with its bytes, and an entry or
  // a file in the directory needs an example. A change to one of the three without the others is
  // therefore reported.
  std::vector<Example> examples = guide_examples();
  auto entries = expected_outcomes();
  std::set<std::string> named;
  for (Example& example : examples) {
    if (example.file.empty()) continue;  // reported when loading
    SCOPED_TRACE("example at docs/table-format.md:" + std::to_string(example.line));
    EXPECT_TRUE(named.insert(example.file).second) << example.file << " is named twice";
    const auto entry = entries.find(example.file);
    if (entry == entries.end()) {
      ADD_FAILURE() << example.file << " has no entry in tests/table_guide_examples.txt";
      continue;
    }
    example.expect = entry->second;
    std::string shown;
    for (std::size_t i = 0; i < example.lines.size(); ++i) {
      shown += replace_tokens(example.lines[i]);
      // Lines "a" and "b" with CR LF give "a\r\nb\r\n", or "a\r\nb" when the guide says "but the
      // last".
      if (i + 1 < example.lines.size() || example.final_line_end) shown += example.line_end;
    }
    example.table = file_bytes(kExamples + "/" + example.file);
    EXPECT_EQ(example.table, shown) << "docs/examples/" << example.file << " does not hold the bytes the guide shows";
  }
  for (const auto& [name, expect] : entries) {
    EXPECT_EQ(named.count(name), 1u) << "tests/table_guide_examples.txt: " << name << " is not an example of the guide";
  }
  for (const auto& file : std::filesystem::directory_iterator(kExamples)) {
    EXPECT_EQ(named.count(file.path().filename().string()), 1u)
        << "docs/examples/" << file.path().filename().string() << " is not named by the guide";
  }
  return examples;
}

TEST(TableGuide, EveryExampleReadsAsTheGuideSays) {
  const std::vector<Example> examples = load_examples();
  // An empty list, as when the guide cannot be opened, would pass through the loop without a
  // single check; the lower bound makes that a failure.
  ASSERT_GE(examples.size(), 40u) << "the guide's examples were not found";
  for (const Example& example : examples) {
    SCOPED_TRACE("example at docs/table-format.md:" + std::to_string(example.line));
    if (example.expect.empty()) continue;  // reported when loading
    MemoryInputFile file(example.table);
    TableReader reader(file);
    auto store = std::make_unique<RecordStore>();
    std::int64_t count = 0;
    ErrorNumber error = 0;
    // Tells an error in the header from one in a record: it stays true unless read_header()
    // returns.
    bool in_header = true;
    try {
      reader.read_header();
      in_header = false;
      while (!reader.at_end()) reader.read_record(*store, ++count);
    } catch (const RaisedError& e) {
      error = e.number();
    }
    const auto& expect = example.expect;
    if (expect.count("error")) {
      EXPECT_EQ(error, std::stoi(expect.at("error")));
      // An entry with `error` needs `record` as well, since at() throws without it; `field` and
      // `line` are checked when given.
      if (expect.at("record") == "header") {
        EXPECT_TRUE(in_header);
      } else {
        EXPECT_FALSE(in_header);
        EXPECT_EQ(count, std::stoi(expect.at("record")));
      }
      if (expect.count("field")) {
        EXPECT_EQ(reader.field_number(), std::stoi(expect.at("field")));
      }
      if (expect.count("line")) {
        EXPECT_EQ(reader.field_line(), std::stoull(expect.at("line")));
      }
      continue;
    }
    ASSERT_EQ(error, 0) << "unexpected error";
    if (expect.count("records")) {
        EXPECT_EQ(count, std::stoi(expect.at("records")));
      }
    if (expect.count("colour")) {
      ASSERT_EQ(count, 1);
      RunControl control;
      control.arm(TrapState::kNextStep);
      // The store keeps the unit in the letter case of the table, so the code is folded before it
      // goes to the rule.
      const float colour =
          colour_rule(store->duration[1], fold_unit_code(store->unit[1]), ln10_constant(), control, {});
      // The floats must be equal, but the expected text is turned into a float first, so its
      // digits need only round to the same value.
      EXPECT_EQ(colour, std::stof(expect.at("colour")));
      if (expect.count("row")) {
        EXPECT_EQ(store->row[1], std::stoi(expect.at("row")));
      }
      if (expect.count("column")) {
        EXPECT_EQ(store->column[1], std::stoi(expect.at("column")));
      }
    }
  }
}

// `ornavel --check` over every example: it reads exactly as the chart does,
// so it stops where the reader stops, with the same error, record and field,
// and otherwise counts the same records.
TEST(TableGuide, TheCheckReadsEveryExampleAsTheChartDoes) {
  const std::vector<Example> examples = load_examples();
  ASSERT_GE(examples.size(), 40u) << "the guide's examples were not found";
  for (const Example& example : examples) {
    SCOPED_TRACE("example at docs/table-format.md:" + std::to_string(example.line));
    MemoryInputFile file(example.table);
    TableReader reader(file);
    auto store = std::make_unique<RecordStore>();
    // An error in the header leaves `record` at 0, the number under which the check reports the
    // header.
    std::int64_t count = 0, record = 0;
    ErrorNumber error = 0;
    try {
      reader.read_header();
      while (!reader.at_end()) reader.read_record(*store, record = ++count);
    } catch (const RaisedError& e) {
      error = e.number();
    }

    MemoryInputFile again(example.table);
    const CheckReport report = check_table(again);
    EXPECT_EQ(report.records, count);
    ASSERT_EQ(report.stop.has_value(), error != 0);
    if (report.stop) {
      EXPECT_EQ(report.stop_error, error);
      EXPECT_EQ(report.stop->record, record);
      EXPECT_EQ(report.stop->field, reader.field_number());
      EXPECT_EQ(report.stop->message, error_message(error));
      EXPECT_EQ(example.expect.count("error"), 1u);
    } else {
      // Records beyond the store's capacity are neither drawn nor off the picture, so the sum
      // stops there: 5003 records would give 5000.
      EXPECT_EQ(report.drawn + report.off_picture, std::min<std::int64_t>(count, RecordStore::kCapacity));
      EXPECT_EQ(example.expect.count("error"), 0u);
    }
  }
}

// The program itself, `ornavel --check NAME.csv` in docs/examples/: the exit
// status the entry gives, and for a table that stops, the error's line names
// the line, record and field the entry gives.
TEST(TableGuide, OrnavelCheckOfEveryExampleFileGivesItsStatus) {
  const std::vector<Example> examples = load_examples();
  ASSERT_GE(examples.size(), 40u) << "the guide's examples were not found";
  for (const Example& example : examples) {
    SCOPED_TRACE("docs/examples/" + example.file);
    if (example.expect.empty()) continue;  // reported when loading
    ASSERT_EQ(example.expect.count("check"), 1u) << "no check= in its entry";
    // The cd lets the program be given the bare file name, which is also what the pattern below
    // expects in its output. Standard output alone goes into the pipe.
    const std::string command =
        "cd '" + kExamples + "' && '" + std::string(ORNAVEL_BINARY) + "' --check '" + example.file + "' </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads to the end before pclose(), so that the program can write all its output; appending by
    // length keeps NUL bytes in it.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), std::stoi(example.expect.at("check"))) << out;
    if (example.expect.count("error")) {
      const std::string record = example.expect.at("record") == "header" ? "header" : "record " + example.expect.at("record");
      const std::string line = example.expect.count("line") ? example.expect.at("line") : "[0-9]+";
      const std::string field = example.expect.count("field") ? example.expect.at("field") : "[0-9]+";
      const std::string name = std::regex_replace(example.file, std::regex(R"(\.)"), R"(\.)");
      // For a.csv with line=3, record=2 and field=2 this looks for "a.csv:3:", any column, then ":
      // error: record 2, field 2: " at the start of an output line. The dot of the name is escaped
      // so that it matches a dot alone.
      const std::regex stop("(^|\n)" + name + ":" + line + ":[0-9]+: error: " + record + ", field " + field + ": ");
      EXPECT_TRUE(std::regex_search(out, stop)) << out;
      // Status 2 belongs to tables that stop: an entry with `error` needs it, and one without must
      // not give it.
      EXPECT_EQ(WEXITSTATUS(status), 2);
    } else {
      EXPECT_NE(WEXITSTATUS(status), 2) << out;
    }
  }
}

}  // namespace
}  // namespace ornavel
