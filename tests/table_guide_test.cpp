// Every example table of the user's guide (docs/table-format.md) read by the
// program's own reader and colour rule, against the outcome the guide states
// in the comment before it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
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
  int line = 0;  // of the opening fence, for messages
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

std::vector<Example> load_examples() {
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/docs/table-format.md");
  std::vector<Example> examples;
  std::string line, previous;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line == "```csv") {
      Example example;
      example.line = number;
      const std::string prefix = "<!-- expect:";
      if (previous.rfind(prefix, 0) == 0) {
        std::istringstream words(previous.substr(prefix.size()));
        for (std::string word; words >> word;) {
          if (auto eq = word.find('='); eq != std::string::npos) example.expect[word.substr(0, eq)] = word.substr(eq + 1);
        }
      }
      std::vector<std::string> lines;
      while (std::getline(in, line) && line != "```") {
        ++number;
        lines.push_back(replace_tokens(line));
      }
      ++number;
      const std::string eol_name = example.expect.count("eol") ? example.expect["eol"] : "crlf";
      const std::string eol = eol_name == "lf" ? "\n" : eol_name == "cr" ? "\r" : "\r\n";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        example.table += lines[i];
        if (i + 1 < lines.size() || example.expect["final"] != "none") example.table += eol;
      }
      examples.push_back(example);
    }
    previous = line;
  }
  return examples;
}

TEST(TableGuide, EveryExampleReadsAsTheGuideSays) {
  const std::vector<Example> examples = load_examples();
  ASSERT_GE(examples.size(), 40u) << "the guide's examples were not found";
  for (const Example& example : examples) {
    SCOPED_TRACE("example at docs/table-format.md:" + std::to_string(example.line));
    ASSERT_FALSE(example.expect.empty()) << "no expect comment";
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

}  // namespace
}  // namespace ornavel
