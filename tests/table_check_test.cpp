// The table check: each kind of finding from a small table, with the line and
// column of the field it is about; the reading it watches is the chart's own,
// unchanged by the watching.
#include "chart/table_check.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/table_reader.hpp"
#include "support/memory_files.hpp"
#include "support/shown.hpp"

namespace ornavel {
namespace {

const std::string kHeader = "nuclide,row,column,z,n,half_life,unit,decay_modes,spin_parity,discovered\r\n";
const std::string kNeutron = "1n,190,71,0,1,609.8,s,\"B-=100\",\"1/2+\",1932\r\n";

// "LINE:COLUMN record N field F: message", the header as record 0, a slide
// as field 0; "(follows)" after a finding read after the first slide.
std::string line_of(const CheckFinding& f) {
  return std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + " record " + std::to_string(f.record) +
         " field " + std::to_string(f.field) + ": " + f.message + (f.follows_slide ? " (follows)" : "");
}

std::vector<std::string> lines_of(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const CheckFinding& f : report.findings) lines.push_back(line_of(f));
  return lines;
}

// Builds its own file for each call, so a reading starts at the first byte. The default of 0 gives
// the reading that the other chunk sizes are compared with.
CheckReport check(const std::string& table, std::size_t chunk = 0) {
  MemoryInputFile file(table);
  file.chunks_of(chunk);
  return check_table(file);
}

// What check_table() must report for one small table. The table may hold the token for a tab, so
// it goes through with_tokens() before it is read; findings and stop are in the form of line_of().
struct Case {
  const char* name;
  std::string table;
  std::vector<std::string> findings;
  std::string stop;  // empty: the reading completes
  // A record at which the reading stops is counted in `records`: an Overflow in record 2 gives 2.
  // The other three are 0 in each case with a stop. In a completed reading each record here is
  // either drawn or off the picture. `sharing` counts the first record on a shared pixel too: a, b
  // and d on row 5, column 6 with c and e on row 7, column 7 make 5.
  std::int64_t records, drawn, off_picture, sharing;
};

// One small table for each kind of finding, and the near misses that are none.
const std::vector<Case>& cases() {
  // Columns can be counted off: in "x,1,1,0,0,1,sec" the duration begins at byte 11 and the unit
  // at byte 13. With a comma too many, the empty eleventh field becomes field 1 of the next
  // record, and the "x" of the following line becomes its row, read as 0. The list is static,
  // built at the first call and then shared by the tests that loop over it.
  static const std::vector<Case> all = {
      {"a clean table", kHeader + kNeutron + "1H,189,70,1,0,-,st,,,\r\n3Li,187,70,3,0,-,un,,,\r\n", {}, "", 3, 3, 0, 0},
      {"bytes after a duration", kHeader + "x,1,1,0,0,4.46x3e9,s,,,\r\n",
       {"2:11 record 1 field 6: '4.46x3e9' is read as 4.46: the bytes after the number are ignored"}, "", 1, 1, 0, 0},
      {"bytes after a row, a column, fields 4 and 5", kHeader + "x,12abc,&H1Fz,7%x,1.2.3,1,s,,,\r\n",
       {"2:3 record 1 field 2: '12abc' is read as 12: the bytes after the number are ignored",
        "2:9 record 1 field 3: '&H1Fz' is read as 31: the bytes after the number are ignored",
        "2:15 record 1 field 4: '7%x' is read as 7: the bytes after the number are ignored",
        "2:19 record 1 field 5: '1.2.3' is read as 1.2: the bytes after the number are ignored"},
       "", 1, 1, 0, 0},
      {"blanks and type marks after numbers are no finding",
       kHeader + "x,12 ,7%,1!,2#,1 000<TAB>,s,,,\r\n", {}, "", 1, 1, 0, 0},
      {"no number in a row or a column", kHeader + "x,\"190\",abc,0,0,1,s,,,\r\n",
       {"2:3 record 1 field 2: the row '\"190\"' holds no number: read as 0",
        "2:9 record 1 field 3: the column 'abc' holds no number: read as 0"},
       "", 1, 1, 0, 0},
      {"empty coordinates; empty fields 4 and 5 are no finding", kHeader + "x,, ,,,1,s,,,\r\n",
       {"2:3 record 1 field 2: the row is empty: read as 0", "2:4 record 1 field 3: the column is empty: read as 0"},
       "", 1, 1, 0, 0},
      {"a unit code outside the unit table", kHeader + "x,1,1,0,0,1,sec,,,\r\nx,1,2,0,0,1,,,,\r\n",
       {"2:13 record 1 field 7: the unit code 'se' is not in the unit table: drawn black",
        "3:13 record 2 field 7: the unit code '  ' is not in the unit table: drawn black"},
       "", 2, 2, 0, 0},
      {"unit codes of any letter case", kHeader + "x,1,1,0,0,1,MS,,,\r\nx,1,2,0,0,-,ST,,,\r\nx,1,3,0,0,-,Un,,,\r\n", {}, "",
       3, 3, 0, 0},
      {"zero and negative durations with a time unit",
       kHeader + "x,1,1,0,0,0,s,,,\r\nx,1,2,0,0,-,h,,,\r\nx,1,3,0,0,-1,s,,,\r\nx,1,4,0,0,-1e3,y,,,\r\nx,1,5,0,0,n/a,s,,,\r\n",
       {"2:11 record 1 field 6: '0' is read as 0, which has no logarithm: drawn in grey 15",
        "3:11 record 2 field 6: '-' is read as 0, which has no logarithm: drawn in grey 15",
        "4:11 record 3 field 6: '-1' is read as -1, which has no logarithm: drawn in grey 13",
        "5:11 record 4 field 6: '-1e3' is read as -1000, which has no logarithm: drawn black",
        "6:11 record 5 field 6: 'n/a' is read as 0, which has no logarithm: drawn in grey 15"},
       "", 5, 5, 0, 0},
      {"a duration too small for a float is zero", kHeader + "x,1,1,0,0,1e-50,s,,,\r\n",
       {"2:11 record 1 field 6: '1e-50' is read as 0, which has no logarithm: drawn in grey 15"}, "", 1, 1, 0, 0},
      {"no duration matters for st, un and codes outside the table",
       kHeader + "x,1,1,0,0,-,st,,,\r\nx,1,2,0,0,0,un,,,\r\nx,1,3,0,0,-5,xx,,,\r\n",
       {"4:14 record 3 field 7: the unit code 'xx' is not in the unit table: drawn black"}, "", 3, 3, 0, 0},
      {"coordinates off the picture, on every side",
       kHeader + "x,200,0,0,0,1,s,,,\r\nx,-1,0,0,0,1,s,,,\r\nx,0,320,0,0,1,s,,,\r\nx,0,-1,0,0,1,s,,,\r\nx,199,319,0,0,1,s,,,\r\n",
       {"2:3 record 1 field 2: row 200, column 0 is off the picture (rows 0 to 199, columns 0 to 319): not drawn",
        "3:3 record 2 field 2: row -1, column 0 is off the picture (rows 0 to 199, columns 0 to 319): not drawn",
        "4:3 record 3 field 2: row 0, column 320 is off the picture (rows 0 to 199, columns 0 to 319): not drawn",
        "5:3 record 4 field 2: row 0, column -1 is off the picture (rows 0 to 199, columns 0 to 319): not drawn"},
       "", 5, 1, 4, 0},
      {"three records on one pixel, and a rounded one",
       kHeader + "a,5,6,0,0,1,s,,,\r\nb,5,6,0,0,1,s,,,\r\nc,7,7,0,0,1,s,,,\r\nd,5,6,0,0,1,s,,,\r\ne,7.4,7,0,0,1,s,,,\r\n",
       {"3:3 record 2 field 2: row 5, column 6 is also the pixel of record 1, which this one is drawn over",
        "5:3 record 4 field 2: row 5, column 6 is also the pixel of record 2, which this one is drawn over",
        "6:3 record 5 field 2: row 7, column 7 is also the pixel of record 3, which this one is drawn over"},
       "", 5, 5, 0, 5},
      {"line feeds alone", "a,b,c,d,e,f,g,h,i,j\nx,1,1,0,0,1,s,,,\nx,1,2,0,0,1,s,,,\n",
       {"1:20 record 0 field 0: line 1 ends with LF alone, which ends no field; the table needs CR LF line ends "
        "(3 such line feeds)",
        "2:15 record 1 field 7: the unit code '  ' is not in the unit table: drawn black (follows)"},
       "4:1 record 2 field 9: Input past end of file", 2, 0, 0, 0},
      {"a line feed alone as the table's last byte is still said", kHeader + "x,1,1\n",
       {"2:6 record 1 field 3: a line feed without a carriage return is no line end: the table needs CR LF line ends"},
       "3:1 record 1 field 4: Input past end of file", 1, 0, 0, 0},
      {"a line feed inside quotes is part of the text", kHeader + "x,1,1,0,0,1,s,\"two\nlines\",,\r\n", {}, "", 1, 1, 0,
       0},
      {"lines ended by CR alone count as lines", "a,b,c,d,e,f,g,h,i,j\rx,1,1,0,0,1,sec,,,\rx,2,2,0,0,1,yr,,,\r",
       {"2:13 record 1 field 7: the unit code 'se' is not in the unit table: drawn black",
        "3:13 record 2 field 7: the unit code 'yr' is not in the unit table: drawn black"},
       "", 2, 2, 0, 0},
      {"a header line of nine fields", "a,b,c,d,e,f,g,h,i\r\nx,1,1,0,0,1,s,,,\r\n",
       {"1:1 record 0 field 0: the header began in line 1 and ended inside line 2, where record 1 began: line 1 "
        "holds fewer than ten fields"},
       "3:1 record 1 field 10: Input past end of file", 1, 0, 0, 0},
      {"a header line of eleven fields", "a,b,c,d,e,f,g,h,i,j,k\r\nx,1,1,0,0,1,s,,,\r\n",
       {"1:1 record 0 field 0: record 1 began inside line 1, after the ten fields of the header: the line holds more "
        "than ten fields",
        "2:1 record 1 field 2: the row 'x' holds no number: read as 0 (follows)",
        "2:11 record 1 field 7: the unit code '1 ' is not in the unit table: drawn black (follows)"},
       "3:1 record 2 field 2: Input past end of file", 2, 0, 0, 0},
      {"a header line of nine fields that still reads: the slide is said", "a,b,c,d,e,f,g,h,i\r\nx,1,1,0,0,1,s,,,,\r\n",
       {"1:1 record 0 field 0: the header began in line 1 and ended inside line 2, where record 1 began: line 1 "
        "holds fewer than ten fields",
        "2:15 record 1 field 7: the unit code '  ' is not in the unit table: drawn black (follows)"},
       "", 1, 1, 0, 0},
      {"a comma too many: the slide from the record that holds it, once",
       kHeader + "x,1,1,0,0,1,sec,,,\r\nx,1,2,0,0,1,s,,,,\r\nx,1,3,0,0,1,s,,,\r\nx,1,4,0,0,1,s,,,\r\n",
       {"2:13 record 1 field 7: the unit code 'se' is not in the unit table: drawn black",
        "3:1 record 0 field 0: record 3 began inside line 3, after the ten fields of record 2: the line holds more "
        "than ten fields",
        "4:1 record 3 field 2: the row 'x' holds no number: read as 0 (follows)",
        "4:11 record 3 field 7: the unit code '1 ' is not in the unit table: drawn black (follows)",
        "5:1 record 4 field 2: the row 'x' holds no number: read as 0 (follows)",
        "5:1 record 4 field 2: row 0, column 1 is also the pixel of record 3, which this one is drawn over (follows)",
        "5:11 record 4 field 7: the unit code '1 ' is not in the unit table: drawn black (follows)"},
       "6:1 record 5 field 2: Input past end of file", 5, 0, 0, 0},
      {"a field too few: the slide from the record that lacks it",
       kHeader + "x,1,1,0,0,1,s,,,\r\nx,1,2,0,0,1,s,,\r\nx,1,3,0,0,1,s,,,\r\n",
       {"3:1 record 0 field 0: record 2 began in line 3 and ended inside line 4, where record 3 began: line 3 holds "
        "fewer than ten fields"},
       "5:1 record 3 field 10: Input past end of file", 3, 0, 0, 0},
      {"a comma too many, then a line that ends with LF alone: both slides",
       kHeader + "x,1,1,0,0,1,s,,,,\r\nx,1,2,0,0,1,s,,,\nx,1,3,0,0,1,s,,,,\r\n",
       {"2:1 record 0 field 0: record 2 began inside line 2, after the ten fields of record 1: the line holds more "
        "than ten fields",
        "3:1 record 2 field 2: the row 'x' holds no number: read as 0 (follows)",
        "3:11 record 2 field 7: the unit code '1 ' is not in the unit table: drawn black (follows)",
        "3:17 record 0 field 0: line 3 ends with LF alone, which ends no field; the table needs CR LF line ends "
        "(1 such line feed)"},
       "5:1 record 4 field 2: Input past end of file", 4, 0, 0, 0},
      {"a record inside a line before a LF alone, read to the end: only the line feed is a slide",
       kHeader + "x,1,1,0,0,1,s,,,,\r\nx,1,2,0,0,1,s,,,\r\nx,1,3,0,0,1,s,,,\nx,1,4,0,0,1,s,,,\r\n",
       {"3:1 record 2 field 2: the row 'x' holds no number: read as 0",
        "3:11 record 2 field 7: the unit code '1 ' is not in the unit table: drawn black",
        "4:1 record 3 field 2: the row 'x' holds no number: read as 0",
        "4:1 record 3 field 2: row 0, column 1 is also the pixel of record 2, which this one is drawn over",
        "4:11 record 3 field 7: the unit code '1 ' is not in the unit table: drawn black",
        "4:17 record 0 field 0: line 4 ends with LF alone, which ends no field; the table needs CR LF line ends "
        "(1 such line feed)"},
       "", 4, 4, 0, 2},
      {"two records on one line, read to the end, are no slide",
       kHeader + "x,1,1,0,0,1,s,,,,x,1,2,0,0,1,s,,,\r\nx,1,3,0,0,1,s,,,\r\n", {}, "", 3, 3, 0, 0},
      {"a header over two lines of five is ten fields", "a,b,c,d,e\r\nf,g,h,i,j\r\nx,1,1,0,0,1,s,,,\r\n", {}, "", 1, 1,
       0, 0},
      {"a header alone without a line end", "a,b,c,d,e,f,g,h,i,j", {}, "", 0, 0, 0, 0},
      {"the error that stops the reading, with the findings before it",
       kHeader + "x,1,1,0,0,1,sec,,,\r\nx,40000,1,0,0,1,s,,,\r\n",
       {"2:13 record 1 field 7: the unit code 'se' is not in the unit table: drawn black"},
       "3:3 record 2 field 2: Overflow", 2, 0, 0, 0},
      {"the duration's error belongs to field 6", kHeader + "x,1,1,0,0,1e39,s,,,\r\n", {},
       "2:11 record 1 field 6: Overflow", 1, 0, 0, 0},
      {"a type mark that does not fit", kHeader + "x,1.5%,1,0,0,1,s,,,\r\n", {}, "2:3 record 1 field 2: Type mismatch",
       1, 0, 0, 0},
      {"a blank line after the last record", kHeader + kNeutron + "\r\n", {},
       "4:1 record 2 field 2: Input past end of file", 2, 0, 0, 0},
      {"an empty table", "", {}, "1:1 record 0 field 1: Input past end of file", 0, 0, 0, 0},
      {"columns in bytes, tabs and UTF-8 as bytes", kHeader + "\xc2\xb5\t,1,1,0,0,1,\xc2\xb5s,,,\r\n",
       {"2:15 record 1 field 7: the unit code '\\xC2\\xB5' is not in the unit table: drawn black"}, "", 1, 1, 0, 0},
  };
  return all;
}

// Each round takes out one token of five bytes and puts in a tab, which cannot form another token,
// so the loop ends.
std::string with_tokens(std::string text) {
  for (std::size_t at; (at = text.find("<TAB>")) != std::string::npos;) text.replace(at, 5, "\t");
  return text;
}

TEST(TableCheck, EachKindOfFindingAtItsField) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const CheckReport report = check(with_tokens(c.table));
    // Whole lists are compared in the order of the report, so a finding too many or too few, a
    // shifted column or two findings that change places fail the case.
    EXPECT_EQ(lines_of(report), c.findings);
    // An unexpected stop shows up as its own text against the empty string.
    EXPECT_EQ(report.stop ? line_of(*report.stop) : "", c.stop);
    EXPECT_EQ(report.records, c.records);
    EXPECT_EQ(report.drawn, c.drawn);
    EXPECT_EQ(report.off_picture, c.off_picture);
    EXPECT_EQ(report.sharing, c.sharing);
  }
}

// Lines and columns come from the bytes as the reader takes them, however the
// file hands them out: a CR LF split between two reads is one line end.
TEST(TableCheck, PositionsDoNotDependOnHowTheFileIsRead) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string table = with_tokens(c.table);
    const std::vector<std::string> whole = lines_of(check(table));
    // With chunks of 1 each CR LF is split between two reads; the other sizes move the cuts to
    // different places in the fields and line ends.
    for (std::size_t chunk : {1u, 2u, 3u, 7u}) {
      EXPECT_EQ(lines_of(check(table, chunk)), whole) << "chunks of " << chunk;
    }
    MemoryInputFile random(table);
    random.random_chunks(17, 5);
    EXPECT_EQ(lines_of(check_table(random)), whole);
  }
}

// `n` clean records, each on a pixel of its own, one line each.
std::string records_on_their_own_pixels(int n) {
  std::string table;
  for (int i = 0; i < n; ++i) {
    // Fills the picture row by row: i = 319 gives row 0, column 319, i = 320 gives row 1, column
    // 0, and i = 5002 gives row 15, column 202. No pair repeats, and the rows stay below 200 while
    // n is at most 64000.
    table += "x," + std::to_string(i / 320) + "," + std::to_string(i % 320) + ",0,0,1,s,,,\r\n";
  }
  return table;
}

TEST(TableCheck, MoreThan5000RecordsOneFindingAtTheFirstBeyond) {
  const CheckReport exact = check(kHeader + records_on_their_own_pixels(5000));
  EXPECT_TRUE(exact.findings.empty());
  EXPECT_EQ(exact.drawn, 5000);

  const CheckReport more = check(kHeader + records_on_their_own_pixels(5003));
  EXPECT_EQ(lines_of(more), std::vector<std::string>{"5002:1 record 5001 field 1: records from 5001 on are read but "
                                                     "not drawn: the chart holds 5000"});
  // Going beyond the limit is no error: the reading goes on to the end and counts all 5003.
  EXPECT_FALSE(more.stop.has_value());
  EXPECT_EQ(more.records, 5003);
  EXPECT_EQ(more.drawn, 5000);
}

// A record beyond the first 5000 is read by the same rules: its error stops
// the reading, but nothing else about it matters to the chart.
TEST(TableCheck, BeyondTheFirst5000OnlyTheReadingCounts) {
  // Within the first 5000, record 5001 would give findings: row 500 is off the picture and xx is
  // not in the unit table. Record 5002 lies on row 1, column 1, the pixel of record 322, and its
  // 1e39 is too large for a float. Of all this only the overflow comes out, as the stop.
  const CheckReport report =
      check(kHeader + records_on_their_own_pixels(5000) + "y,500,2,0,0,0,xx,,,\r\nz,1,1,0,0,1e39,s,,,\r\n");
  EXPECT_EQ(lines_of(report), std::vector<std::string>{"5002:1 record 5001 field 1: records from 5001 on are read but "
                                                       "not drawn: the chart holds 5000"});
  ASSERT_TRUE(report.stop.has_value());
  EXPECT_EQ(line_of(*report.stop), "5003:11 record 5002 field 6: Overflow");
}

// A reader that is watched reads, stores and raises exactly what an unwatched one does.
class Tally final : public TableObserver {
 public:
  // Positions must not go back within one reading. `last_` carries the previous one over, so a
  // Tally serves for a single reading: a second one would begin at the top of the table again.
  void field_begins(std::int64_t, int, TablePosition at) override {
    EXPECT_GE(at, last_);
    last_ = at;
  }
  void number_text(std::int64_t, int, Bytes) override { ++numbers; }
  void duration_text(std::int64_t, bool, Bytes) override { ++durations; }
  int numbers = 0, durations = 0;

 private:
  TablePosition last_;
};

// What a reading leaves behind, to compare a watched one with an unwatched one. The store is on
// the heap because it has room for 5000 records.
struct Reading {
  std::int64_t count = 0;
  ErrorNumber error = 0;
  int field = 0;
  std::unique_ptr<RecordStore> store = std::make_unique<RecordStore>();
};

// A null observer gives the unwatched reading.
Reading read_all(const std::string& table, TableObserver* observer) {
  MemoryInputFile file(table);
  file.chunks_of(5);
  TableReader reader(file);
  // Set before the header is read, so that its fields are watched as well.
  reader.observe(observer);
  Reading r;
  try {
    // `count` goes up before read_record() runs, so a record that fails is counted, and an error
    // in the header leaves it at 0.
    reader.read_header();
    while (!reader.at_end()) reader.read_record(*r.store, ++r.count);
  } catch (const RaisedError& e) {
    r.error = e.number();
  }
  // Taken after a good reading too, so both readings must end at the same field, not just with the
  // same error.
  r.field = reader.field_number();
  return r;
}

TEST(TableCheck, WatchingChangesNothingTheReaderDoes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string table = with_tokens(c.table);
    Tally tally;
    const Reading plain = read_all(table, nullptr);
    const Reading watched = read_all(table, &tally);
    EXPECT_EQ(watched.count, plain.count);
    EXPECT_EQ(watched.error, plain.error);
    EXPECT_EQ(watched.field, plain.field);
    // The whole arrays are compared, with the places of records that were not reached, so a write
    // outside the current record would show up as well.
    EXPECT_EQ(watched.store->row, plain.store->row);
    EXPECT_EQ(watched.store->column, plain.store->column);
    EXPECT_EQ(watched.store->unit, plain.store->unit);
    // Compares the bits: == takes 0.0 and -0.0 for equal, while memcmp() tells them apart.
    EXPECT_EQ(std::memcmp(watched.store->duration.data(), plain.store->duration.data(), sizeof plain.store->duration), 0);
    // A reading that stops may leave its last record with fewer than four numbers or no duration,
    // so the totals below hold for complete readings.
    if (plain.error == 0) {
      // Three records give 12 number texts and 3 duration texts; a header alone gives none of
      // either.
      EXPECT_EQ(tally.numbers, 4 * plain.count);
      EXPECT_EQ(tally.durations, plain.count);
    }
  }
}

}  // namespace
}  // namespace ornavel
