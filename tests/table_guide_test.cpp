// Every example table of the user's guide (docs/table-format.md) read by the
// program's own reader and colour rule, against the outcome stated for it in
// tests/table_guide_examples.txt, which also says how its lines end.
#include <gtest/gtest.h>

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

struct Example {
  int line = 0;  // of the guide's opening fence, or of the entry's "== " line
  std::vector<std::string> lines;
  std::map<std::string, std::string> expect;
  std::string table;
};

std::string replace_tokens(std::string text) {
  const std::pair<std::string, std::string> tokens[] = {
      {"<SP>", " "}, {"<TAB>", "\t"}, {"<NUL>", std::string(1, '\0')}, {"<SUB>", "\x1a"}};
  for (const auto& [token, byte] : tokens) {
    for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), byte);
  }
  return text;
}

// The guide's example tables: every fenced block tagged csv, its lines as shown.
std::vector<Example> guide_examples() {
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
    examples.push_back(example);
  }
  return examples;
}

// The entries of the expectations file, each with the lines of its example.
std::vector<Example> expected_outcomes() {
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/tests/table_guide_examples.txt");
  std::vector<Example> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("== ", 0) == 0) {
      Example entry;
      entry.line = number;
      std::istringstream words(line.substr(3));
      for (std::string word; words >> word;) {
        if (auto eq = word.find('='); eq != std::string::npos) entry.expect[word.substr(0, eq)] = word.substr(eq + 1);
      }
      entries.push_back(entry);
    } else if (!entries.empty()) {
      entries.back().lines.push_back(line);
    }
  }
  // The empty line after each entry ends it.
  for (Example& entry : entries) {
    EXPECT_TRUE(!entry.lines.empty() && entry.lines.back().empty())
        << "tests/table_guide_examples.txt:" << entry.line << ": the entry does not end with an empty line";
    if (!entry.lines.empty()) entry.lines.pop_back();
  }
  return entries;
}

// The table's bytes: the lines with their tokens replaced, each followed by
// the entry's line end (the last one too, unless final=none).
std::string table_of(const Example& entry) {
  const auto eol_given = entry.expect.find("eol");
  const std::string eol_name = eol_given != entry.expect.end() ? eol_given->second : "crlf";
  const std::string eol = eol_name == "lf" ? "\n" : eol_name == "cr" ? "\r" : "\r\n";
  const auto final_given = entry.expect.find("final");
  const bool final_eol = final_given == entry.expect.end() || final_given->second != "none";
  std::string table;
  for (std::size_t i = 0; i < entry.lines.size(); ++i) {
    table += replace_tokens(entry.lines[i]);
    if (i + 1 < entry.lines.size() || final_eol) table += eol;
  }
  return table;
}

// Each example with its entry: equal lines, taken in order.
std::vector<Example> load_examples() {
  std::vector<Example> examples = guide_examples();
  std::vector<Example> entries = expected_outcomes();
  std::vector<bool> used(entries.size(), false);
  for (Example& example : examples) {
    std::size_t i = 0;
    while (i < entries.size() && (used[i] || entries[i].lines != example.lines)) ++i;
    if (i == entries.size()) {
      ADD_FAILURE() << "docs/table-format.md:" << example.line
                    << ": this example has no entry in tests/table_guide_examples.txt";
      continue;
    }
    used[i] = true;
    example.expect = entries[i].expect;
    example.table = table_of(entries[i]);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(used[i]) << "tests/table_guide_examples.txt:" << entries[i].line
                         << ": the entry's example is not in docs/table-format.md";
  }
  return examples;
}

TEST(TableGuide, EveryExampleReadsAsTheGuideSays) {
  const std::vector<Example> examples = load_examples();
  ASSERT_GE(examples.size(), 40u) << "the guide's examples were not found";
  for (const Example& example : examples) {
    SCOPED_TRACE("example at docs/table-format.md:" + std::to_string(example.line));
    if (example.expect.empty()) continue;  // reported when loading
    MemoryInputFile file(example.table);
    TableReader reader(file);
    auto store = std::make_unique<RecordStore>();
    std::int64_t count = 0;
    ErrorNumber error = 0;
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
      const float colour =
          colour_rule(store->duration[1], fold_unit_code(store->unit[1]), ln10_constant(), control, {});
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
      EXPECT_EQ(report.drawn + report.off_picture, std::min<std::int64_t>(count, RecordStore::kCapacity));
      EXPECT_EQ(example.expect.count("error"), 0u);
    }
  }
}

// The guide's table of unit codes names every code of the unit table, and no
// other: a code added to the table must be added to the guide too.
TEST(TableGuide, TheUnitCodesTableNamesEveryCodeOfTheUnitTable) {
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/docs/table-format.md");
  ASSERT_TRUE(in);
  std::set<std::string> in_guide;
  bool in_section = false;
  const std::regex code_in_quotes("`([^`]*)`");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Unit codes";
    if (!in_section || line.rfind("| `", 0) != 0) continue;
    const std::string first_column = line.substr(1, line.find('|', 1) - 1);
    for (std::sregex_iterator it(first_column.begin(), first_column.end(), code_in_quotes), end; it != end; ++it) {
      in_guide.insert((*it)[1].str());
    }
  }
  ASSERT_FALSE(in_guide.empty()) << "no code table under '## Unit codes'";
  std::set<std::string> in_table;
  for (const UnitCode& code : unit_table_codes()) {
    std::string text{static_cast<char>(code[0]), static_cast<char>(code[1])};
    while (!text.empty() && text.back() == ' ') text.pop_back();  // a one-letter code, padded
    in_table.insert(text);
  }
  for (const std::string& code : in_table) EXPECT_TRUE(in_guide.count(code)) << "the guide lacks `" << code << "`";
  for (const std::string& code : in_guide) EXPECT_TRUE(in_table.count(code)) << "the guide names `" << code << "`, which the unit table lacks";
}

}  // namespace
}  // namespace ornavel
