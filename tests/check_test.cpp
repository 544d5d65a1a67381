// --check in memory: the report's lines and the exit status for one small
// table per kind of finding (tests/fixtures/check/NAME.csv, with its report
// in NAME.out after a first line "# exit N"), and for tables that cannot be opened.
#include "program/check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"

namespace ornavel {
namespace {

// Runs the table check against in-memory files and compares its exit status and exact report text
// with what is expected. The first test takes its tables and expected reports from the fixture
// directory on disk, while the others spell both out inline. Each test fills a file system and
// passes it to run(), which returns the status, the output and the error lines for comparison. A
// file system serves for one run only, because run() expects exactly one close-all call on it.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Outcome {
  int status = -1;
  std::string out;
  std::vector<std::string> errors;
};

Outcome run(const TableChoice& table, MemoryFileSystem& files, bool all = false) {
  testing::FakeConsole console;
  Outcome o;
  o.status = run_check(table, all, files, console);
  o.out = console.out;
  o.errors = console.errors;
  // This expectation does not stop the test, so the outcome still comes back and a wrong count
  // shows beside any mismatch in the report.
  EXPECT_EQ(files.close_all_calls(), 1);
  return o;
}

TEST(Check, EveryFixtureGivesItsReportAndStatus) {
  const std::filesystem::path dir = std::filesystem::path(ORNAVEL_FIXTURES) / "check";
  std::vector<std::filesystem::path> tables;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".csv") tables.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting gives the same sequence of tables on every
  // machine.
  std::sort(tables.begin(), tables.end());
  // Without a minimum, an empty directory would let the loop below pass having checked nothing.
  ASSERT_GE(tables.size(), 12u);
  std::vector<int> statuses;
  for (const auto& table : tables) {
    const std::string name = table.filename().string();
    SCOPED_TRACE(name);
    std::string expected = file_text(std::filesystem::path(table).replace_extension(".out"));
    // A missing report reads as an empty string, so this stops the test before the character at
    // index 7 is used.
    ASSERT_EQ(expected.rfind("# exit ", 0), 0u) << "no report for this fixture";
    // The prefix is seven characters long, so index 7 holds the status as a single digit: '2' -
    // '0' gives 2.
    const int status = expected[7] - '0';
    expected.erase(0, expected.find('\n') + 1);

    MemoryFileSystem files;
    // The table is stored under its bare file name, so the report lines do not depend on where the
    // fixtures lie.
    files.add(name, file_text(table));
    const Outcome o = run(TableChoice{name}, files);
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(o.out, expected);
    EXPECT_TRUE(o.errors.empty());
    statuses.push_back(status);
  }
  // The fixtures cover all three outcomes.
  for (int status : {0, 1, 2}) EXPECT_NE(std::count(statuses.begin(), statuses.end(), status), 0) << status;
}

TEST(Check, ATableThatCannotBeOpenedIsStatus2) {
  struct Case {
    const char* name;
    TableChoice table;
    ErrorNumber fail;  // 0: the file is simply not there
    std::string out;
  };
  const Case cases[] = {
      {"no elements.csv", {}, 0,
       "elements.csv: File not found\nelements.csv: the table cannot be read, so the chart draws no record\n"},
      {"a named table only in another letter case", {"Other.csv"}, 0,
       "Other.csv: File not found\nOther.csv: the table cannot be read, so the chart draws no record\n"},
      {"a directory on the way missing", {"t.csv"}, err::kPathNotFound,
       "t.csv: Path not found\nt.csv: the table cannot be read, so the chart draws no record\n"},
      {"refused", {"t.csv"}, err::kPathFileAccess,
       "t.csv: Path/File access error\nt.csv: the table cannot be read, so the chart draws no record\n"},
      {"a name with a control byte", {"t\x1b.csv"}, 0,
       "t\\x1B.csv: File not found\nt\\x1B.csv: the table cannot be read, so the chart draws no record\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    // This file is present in every case, so "Other.csv" fails on letter case alone and not
    // because the file system is empty.
    files.add("other.csv", "a,b,c,d,e,f,g,h,i,j\r\n");
    if (c.fail != 0) files.fail_open(c.table.path, c.fail);
    const Outcome o = run(c.table, files);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, c.out);
  }
}

TEST(Check, WithoutANameItReadsElementsCsvAsTheChartDoes) {
  MemoryFileSystem files;
  // The stored name is in capitals, yet the default name finds it; a table named by the caller
  // gets no such match, as the test above shows.
  files.add("ELEMENTS.CSV", "a,b,c,d,e,f,g,h,i,j\r\nx,1,1,0,0,1,s,,,\r\n");
  const Outcome o = run({}, files);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "elements.csv: 1 record read, 1 drawn, 0 off the picture, 0 sharing a pixel; no findings\n");
}

TEST(Check, AReadFailureStopsTheReadingWithStatus2) {
  MemoryFileSystem files;
  files.add("t.csv", MemoryInputFile("a,b,c,d,e,f,g,h,i,j\r\nx,1,1,0,0,1,s,,,\r\nx,2").fail_at(30, err::kPathFileAccess));
  const Outcome o = run({"t.csv"}, files);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out,
            "t.csv:2:9: error: record 1, field 5: Path/File access error\n"
            "t.csv: the reading stops in record 1, so the chart draws no record; no findings before it\n");
}

// A comma too many: the slide once, with the number of findings that follow
// from it; --all lists them as well. The status is the same either way.
TEST(Check, ASlideOnceWithItsCountAndAllListsWhatFollows) {
  const std::string table =
      "a,b,c,d,e,f,g,h,i,j\r\n"
      "x,1,1,0,0,1,yr,,,\r\n"
      "x,1,2,0,0,1,s,,,,\r\n"
      "x,1,3,0,0,1,s,,,\r\n";
  MemoryFileSystem files;
  files.add("t.csv", table);
  const Outcome brief = run({"t.csv"}, files);
  EXPECT_EQ(brief.status, 2);
  // The four findings are the 'yr' code, the slide and its two consequences; the error that ends
  // the reading is not counted among them.
  EXPECT_EQ(brief.out,
            "t.csv:2:13: warning: record 1, field 7: the unit code 'yr' is not in the unit table: drawn black\n"
            "t.csv:3:1: warning: record 3 began inside line 3, after the ten fields of record 2: the line holds more "
            "than ten fields; 2 later findings follow from it\n"
            "t.csv:5:1: error: record 4, field 2: Input past end of file\n"
            "t.csv: the reading stops in record 4, so the chart draws no record; 4 findings before it, 2 of them not "
            "listed (--check --all lists them)\n");

  MemoryFileSystem again;
  again.add("t.csv", table);
  const Outcome all = run({"t.csv"}, again, true);
  EXPECT_EQ(all.status, 2);
  EXPECT_EQ(all.out,
            "t.csv:2:13: warning: record 1, field 7: the unit code 'yr' is not in the unit table: drawn black\n"
            "t.csv:3:1: warning: record 3 began inside line 3, after the ten fields of record 2: the line holds more "
            "than ten fields; 2 later findings follow from it\n"
            "t.csv:4:1: warning: record 3, field 2: the row 'x' holds no number: read as 0\n"
            "t.csv:4:11: warning: record 3, field 7: the unit code '1 ' is not in the unit table: drawn black\n"
            "t.csv:5:1: error: record 4, field 2: Input past end of file\n"
            "t.csv: the reading stops in record 4, so the chart draws no record; 4 findings before it\n");
}

}  // namespace
}  // namespace ornavel
