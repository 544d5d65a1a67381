// The table reader: fields, separators, line ends, the end of the table and
// the records it stores. Every table is read whole, in 1-byte chunks and in
// random chunks, and must give the same records, count and error each way.
#include "chart/table_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chart/byte_source.hpp"
#include "support/memory_files.hpp"
#include "runctl/error.hpp"
#include "support/shown.hpp"

// Counts the bytes allocated while a test asks for it, to show that reading a
// huge field takes no memory that grows with it.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocated{0};
}  // namespace

// Not inlined, so that the compiler does not pair malloc with delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocated += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ornavel {
namespace {

using namespace std::string_literals;

std::string shown(const std::string& text, std::size_t limit = 40) { return testing::shown(text, limit); }

// What a whole reading leaves behind.
struct TableResult {
  std::unique_ptr<RecordStore> store = std::make_unique<RecordStore>();
  std::int64_t count = 0;
  ErrorNumber error = 0;
  int field = 0;  // where the error was raised
  // What messages say of the reading's lines: where the failing (or last)
  // field began, the first record that began inside a line, the first lone LF.
  std::uint64_t field_line = 0;
  std::optional<TableReader::RecordInsideLine> inside_line;
  std::optional<std::uint64_t> lone_line_feed;
};

// Reads a table the way the program does: header, then records while the
// end-of-table test is false, until the end or the first error; keeps the
// records' first fields in `names` when given.
TableResult read_table(InputFile& file, RecordNames* names = nullptr) {
  TableResult result;
  TableReader reader(file);
  reader.keep_names(names);
  try {
    reader.read_header();
    while (!reader.at_end()) {
      ++result.count;
      reader.read_record(*result.store, result.count);
    }
  } catch (const RaisedError& e) {
    result.error = e.number();
    result.field = reader.field_number();
  }
  result.field_line = reader.field_line();
  result.inside_line = reader.first_record_inside_a_line();
  if (const auto lone = reader.lone_line_feeds(); lone && lone->moved_fields()) result.lone_line_feed = lone->first.line;
  return result;
}

// The same records, count and error; for the same bytes (read in other
// chunks) also the same lines.
enum class Lines { kSame, kMayDiffer };
void expect_same(const TableResult& a, const TableResult& b, Lines lines = Lines::kSame) {
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.field, b.field);
  if (lines == Lines::kSame) {
    EXPECT_EQ(a.field_line, b.field_line);
    EXPECT_EQ(a.inside_line, b.inside_line);
    EXPECT_EQ(a.lone_line_feed, b.lone_line_feed);
  }
  const std::int64_t stored = std::min<std::int64_t>(a.count, RecordStore::kCapacity);
  for (std::int64_t k = 1; k <= stored; ++k) {
    const auto i = static_cast<std::size_t>(k);
    ASSERT_EQ(a.store->row[i], b.store->row[i]) << "record " << k;
    ASSERT_EQ(a.store->column[i], b.store->column[i]) << "record " << k;
    ASSERT_EQ(std::memcmp(&a.store->duration[i], &b.store->duration[i], sizeof(float)), 0) << "record " << k;
    ASSERT_EQ(a.store->unit[i], b.store->unit[i]) << "record " << k;
  }
}

// Reads `file` in one go, then again in 1-byte and in random chunks, and
// checks that every way gives the same result. Large tables take fewer ways.
TableResult read_every_way(const MemoryInputFile& file) {
  const std::uint64_t seeds = file.size() > 100'000 ? 1 : 3;
  MemoryInputFile whole = file;
  TableResult first = read_table(whole);
  MemoryInputFile single = file;
  single.chunks_of(1);
  {
    SCOPED_TRACE("1-byte chunks");
    expect_same(read_table(single), first);
  }
  {
    // Keeping the names changes nothing else the reader does.
    SCOPED_TRACE("with names kept");
    MemoryInputFile named = file;
    named.chunks_of(3);
    auto names = std::make_unique<RecordNames>();
    expect_same(read_table(named, names.get()), first);
  }
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    for (std::size_t max : {7u, 300u}) {
      MemoryInputFile random = file;
      random.random_chunks(seed, max);
      SCOPED_TRACE("random chunks, seed " + std::to_string(seed) + ", up to " + std::to_string(max));
      expect_same(read_table(random), first);
    }
  }
  return first;
}

TableResult read_every_way(const std::string& bytes) { return read_every_way(MemoryInputFile(bytes)); }

const std::string kHeader = "nuclide,row,column,z,n,half_life,unit,decay_modes,spin_parity,discovered\r\n";

// One record of ten fields: the row, column, duration and unit texts as given.
std::string record(const std::string& row, const std::string& column, const std::string& duration,
                   const std::string& unit, const std::string& line_end = "\r\n") {
  return "name," + row + "," + column + ",1.5,2," + duration + "," + unit + ",x,y,z" + line_end;
}

const std::string kFirst = record("10", "20", "1.5", "ms");
const std::string kSecond = record("30", "40", "-", "s");

UnitCode unit(const char (&code)[3]) {
  return {static_cast<std::uint8_t>(code[0]), static_cast<std::uint8_t>(code[1])};
}

void expect_record(const TableResult& r, std::size_t k, int row, int column, float duration,
                   UnitCode code) {
  EXPECT_EQ(r.store->row[k], row) << "record " << k;
  EXPECT_EQ(r.store->column[k], column) << "record " << k;
  EXPECT_EQ(r.store->duration[k], duration) << "record " << k;
  EXPECT_EQ(r.store->unit[k], code) << "record " << k;
}

TEST(TableReader, StoresRowColumnDurationAndUnitOfEachRecord) {
  const TableResult r = read_every_way(kHeader + kFirst + kSecond);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.error, 0);
  expect_record(r, 1, 10, 20, 1.5f, unit("ms"));
  expect_record(r, 2, 30, 40, 0.0f, unit("s "));
}

// ---------------------------------------------------------------------------
// Shapes of a table: how many records it holds and where it fails.

struct ShapeCase {
  const char* name;
  std::string bytes;
  std::int64_t count;
  ErrorNumber error;
  int field;
  std::optional<std::pair<int, int>> first_row_column = std::nullopt;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class TableShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TableShapeTest, GivesTheRecordCountAndError) {
  const ShapeCase& c = GetParam();
  const TableResult r = read_every_way(c.bytes);
  EXPECT_EQ(r.count, c.count);
  EXPECT_EQ(r.error, c.error);
  if (c.error != 0) {
    EXPECT_EQ(r.field, c.field);
  }
  if (c.first_row_column) {
    EXPECT_EQ(r.store->row[1], c.first_row_column->first);
    EXPECT_EQ(r.store->column[1], c.first_row_column->second);
  }
}

const std::string kNoFinalLineEnd = kHeader + kFirst + kSecond.substr(0, kSecond.size() - 2);

INSTANTIATE_TEST_SUITE_P(
    EndOfTable, TableShapeTest,
    ::testing::Values(
        ShapeCase{"final CR LF", kHeader + kFirst + kSecond, 2, 0, 0},
        ShapeCase{"no final line end", kNoFinalLineEnd, 2, 0, 0},
        ShapeCase{"0x1A after the final line end", kHeader + kFirst + kSecond + "\x1A", 2, 0, 0},
        ShapeCase{"0x1A right after the last field", kNoFinalLineEnd + "\x1A" + "junk", 2, 0, 0},
        ShapeCase{"0x1A between records hides the rest", kHeader + kFirst + "\x1A" + kSecond, 1, 0, 0},
        ShapeCase{"blank line after the last record", kHeader + kFirst + "\r\n", 2, err::kInputPastEnd, 2},
        ShapeCase{"spaces after the last record", kHeader + kFirst + "   ", 2, err::kInputPastEnd, 1},
        ShapeCase{"NUL after the last record", kHeader + kFirst + "\0"s, 2, err::kInputPastEnd, 2},
        ShapeCase{"lone LF after the last record", kHeader + kFirst + "\n", 2, err::kInputPastEnd, 2},
        ShapeCase{"empty file", "", 0, err::kInputPastEnd, 1},
        ShapeCase{"file that begins with 0x1A", "\x1A" + kHeader + kFirst, 0, err::kInputPastEnd, 1},
        ShapeCase{"header only", kHeader, 0, 0, 0},
        ShapeCase{"header only, no line end", kHeader.substr(0, kHeader.size() - 2), 0, 0, 0},
        ShapeCase{"header cut short", "a,b,c", 0, err::kInputPastEnd, 4},
        ShapeCase{"record cut after its fifth field", kHeader + kFirst + "n,1,2,3,4", 2,
                  err::kInputPastEnd, 6},
        ShapeCase{"record cut right after a comma", kHeader + kFirst + "n,1,2,3,4,5,ms,", 2,
                  err::kInputPastEnd, 8},
        // The last field is empty and the file ends right after its comma: the
        // field's start meets the end of the table.
        ShapeCase{"empty tenth field at the very end", kHeader + kFirst + "n,1,2,3,4,5,ms,a,b,", 2,
                  err::kInputPastEnd, 10},
        ShapeCase{"0x1A inside a record", kHeader + kFirst + "n,1,2,3\x1A,4,5,ms,a,b,c\r\n", 2,
                  err::kInputPastEnd, 5},
        ShapeCase{"0x1A inside a quoted field ends it", kHeader + "n,1,2,3,4,5,ms,a,b,\"c\x1A\"\r\n", 1,
                  0, 0},
        ShapeCase{"quoted last field ended by the end of the file", kHeader + "n,1,2,3,4,5,ms,a,b,\"c,d",
                  1, 0, 0}));

INSTANTIATE_TEST_SUITE_P(
    FieldCounts, TableShapeTest,
    ::testing::Values(
        // The file's first record field lands in the header, every record
        // shifts by one, the last one lacks its tenth field.
        ShapeCase{"header of nine fields", "a,b,c,d,e,f,g,h,i\r\n" + kFirst + kSecond, 2,
                  err::kInputPastEnd, 10, std::pair{20, 2}},
        ShapeCase{"header of eleven fields", "a,b,c,d,e,f,g,h,i,j,k\r\n" + kFirst + kSecond, 3,
                  err::kInputPastEnd, 2, std::pair{0, 10}},
        // An eleventh, empty field becomes field 1 of the next record.
        ShapeCase{"comma after the tenth field", kHeader + record("10", "20", "1", "s", ",\r\n") + kSecond,
                  3, err::kInputPastEnd, 2, std::pair{10, 20}},
        // A lone LF separates nothing: the tenth field of a line and the first
        // of the next merge into one.
        ShapeCase{"lines ending in LF alone", "a,b,c,d,e,f,g,h,i,j\n" + record("10", "20", "1", "s", "\n") +
                                                   record("30", "40", "1", "s", "\n"),
                  2, err::kInputPastEnd, 9, std::pair{20, 2}}));

INSTANTIATE_TEST_SUITE_P(
    Splitting, TableShapeTest,
    ::testing::Values(
        // A space ends a numeric field; "34" becomes the column, and everything
        // after shifts by one field.
        ShapeCase{"space inside a row", kHeader + "n,12 34,20,1.5,2,7,ms,x,y,z\r\n", 2, err::kInputPastEnd,
                  2, std::pair{12, 34}},
        ShapeCase{"spaces around a number", kHeader + "n,  12  ,  20 \r\n1,2,3,ms,x,y,z\r\n", 1, 0, 0,
                  std::pair{12, 20}},
        // Letters after a closing quote begin the next field.
        ShapeCase{"letters after a closing quote", kHeader + "\"ab\"cd,10,20,1,2,3,ms,x,y,z\r\n", 2,
                  err::kInputPastEnd, 2, std::pair{0, 10}},
        ShapeCase{"spaces after a closing quote", kHeader + "\"ab\"   ,10,20,1,2,3,ms,x,y,z\r\n", 1, 0, 0,
                  std::pair{10, 20}},
        // A quote after leading tabs does not protect a comma.
        ShapeCase{"quote after a tab", kHeader + "\t\"a,b\",10,20,1,2,3,ms,x,y,z\r\n", 2,
                  err::kInputPastEnd, 2, std::pair{0, 10}},
        // A NUL ends the skipping of spaces; the spaces after it end the row.
        ShapeCase{"NUL then spaces before a number", kHeader + "n,\0 12,20,1,2,3,ms,x,y,z\r\n"s, 2,
                  err::kInputPastEnd, 2, std::pair{0, 12}},
        // One CR right after a line feed is dropped; a second one ends the field.
        ShapeCase{"LF CR inside a text field", kHeader + "a\n\rb,10,20,1,2,3,ms,x,y,z\r\n", 1, 0, 0,
                  std::pair{10, 20}},
        ShapeCase{"LF NUL CR inside a text field", kHeader + "a\n\0\rb,10,20,1,2,3,ms,x,y,z\r\n"s, 1, 0, 0,
                  std::pair{10, 20}},
        ShapeCase{"LF CR CR inside a text field", kHeader + "a\n\r\rb,10,20,1,2,3,ms,x,y,z\r\n", 2,
                  err::kInputPastEnd, 2, std::pair{0, 10}},
        ShapeCase{"LF CR inside a numeric field", kHeader + "n,1\n\r2,20,1,2,3,ms,x,y,z\r\n", 1, 0, 0,
                  std::pair{12, 20}}));

// ---------------------------------------------------------------------------
// Layouts that must not change the records read.

struct LayoutCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SameRecordsTest : public ::testing::TestWithParam<LayoutCase> {};

const std::string kPlainTable = kHeader + record("10", "20", "1.5", "ms") + record("30", "40", "-", "s");

TEST_P(SameRecordsTest, ReadsLikeThePlainTable) {
  const TableResult expected = read_every_way(kPlainTable);
  ASSERT_EQ(expected.count, 2);
  expect_same(read_every_way(GetParam().bytes), expected, Lines::kMayDiffer);
}

// The plain table with every comma after field `n` of the first record turned
// into `separator`.
std::string with_separator_after(int n, const std::string& separator) {
  std::string first = record("10", "20", "1.5", "ms");
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = first.find(',', at + 1);
  first.replace(at, 1, separator);
  return kHeader + first + record("30", "40", "-", "s");
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SameRecordsTest,
    ::testing::Values(
        LayoutCase{"lines ending in CR alone", replace_all(kPlainTable, "\r\n", "\r")},
        LayoutCase{"record over two lines after field 1", with_separator_after(1, "\r\n")},
        LayoutCase{"record over two lines after field 3", with_separator_after(3, "\r\n")},
        LayoutCase{"record over two lines after field 6", with_separator_after(6, "\r")},
        LayoutCase{"record over two lines after field 9", with_separator_after(9, "\r\n")},
        LayoutCase{"header and records on one line", replace_all(kPlainTable, "\r\n", ",").substr(
                                                         0, replace_all(kPlainTable, "\r\n", ",").size() - 1)},
        LayoutCase{"spaces before every field", replace_all(kPlainTable, ",", ",   ")},
        LayoutCase{"quoted text fields",
                   kHeader + "\"name\",10,20,1.5,2,\"1.5\",\"ms\",\"x\",\"y\",\"z\"\r\n" + record("30", "40", "-", "s")},
        LayoutCase{"quoted fields holding commas and line ends",
                   kHeader + "\"a,b\r\nc\",10,20,1.5,2,1.5,ms,\"x,\r\ny\",y,\"\nz\"\r\n" +
                       record("30", "40", "-", "s")},
        LayoutCase{"NUL bytes inside fields",
                   kHeader + "na\0me,1\0"s + "0,\0" "20,1.\0" "5,2,1\0.5,m\0s,x,y,z\0\r\n"s +
                       record("30", "40", "\0-\0"s, "s")},
        LayoutCase{"fields of more than 255 bytes",
                   kHeader + record("10", "20", "1.5", "ms" + std::string(300, 'q')).replace(0, 4, std::string(1000, 'n')) +
                       record("30", "40", "-" + std::string(300, ' '), "s")}));

// ---------------------------------------------------------------------------
// Field values.

struct FieldCase {
  std::string text;
  double expected;  // ignored when `error` is set
  ErrorNumber error = 0;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << shown(c.text); }

class IntegerFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(IntegerFieldTest, GivesTheRow) {
  const FieldCase& c = GetParam();
  const TableResult r = read_every_way(kHeader + record(c.text, "0", "1", "s"));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.error, c.error);
  if (c.error != 0) {
    EXPECT_EQ(r.field, 2);
  } else {
    EXPECT_EQ(r.store->row[1], c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerFieldTest,
    ::testing::Values(FieldCase{"2.5", 2}, FieldCase{"3.5", 4}, FieldCase{"-2.5", -2}, FieldCase{"1e2", 100},
                      FieldCase{"12abc", 12}, FieldCase{"abc", 0}, FieldCase{"", 0}, FieldCase{"1\t2", 12},
                      FieldCase{"&H1F", 31}, FieldCase{"&HFFFF", -1}, FieldCase{"&H8000", -32768},
                      FieldCase{"-32768", -32768}, FieldCase{"\"12\"", 0}, FieldCase{"\t12", 12},
                      FieldCase{"1\n2", 12}, FieldCase{"\n\n7", 7}, FieldCase{"1\0"s "2", 12},
                      FieldCase{"12%", 12}, FieldCase{"32767.5", 0, err::kOverflow},
                      FieldCase{"40000", 0, err::kOverflow}, FieldCase{"&H10000", 0, err::kOverflow},
                      FieldCase{"1234567890123456789012345", 0, err::kOverflow},
                      FieldCase{"1.5%", 0, err::kTypeMismatch}, FieldCase{"1e999", 0, err::kOverflow},
                      // Only the first 255 bytes after the blanks are looked at.
                      FieldCase{"\t" + std::string(254, '0') + "12", 1},
                      FieldCase{"\t" + std::string(254, '0') + "12 ", 1},
                      FieldCase{std::string(300, '0') + "1e999", 0}));

class FloatFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Fields 4 and 5 are read and dropped, but their errors stop the reading.
TEST_P(FloatFieldTest, IsCheckedThoughDropped) {
  const FieldCase& c = GetParam();
  for (int field : {4, 5}) {
    const std::string row = "n,1,2," + (field == 4 ? c.text + ",0" : "0," + c.text) + ",3,s,x,y,z\r\n";
    const TableResult r = read_every_way(kHeader + row);
    EXPECT_EQ(r.error, c.error) << "field " << field;
    if (c.error != 0) {
      EXPECT_EQ(r.field, field);
    } else {
      EXPECT_EQ(r.store->duration[1], 3.0f) << "field " << field;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatFieldTest,
                         ::testing::Values(FieldCase{"3.4028235e38", 0}, FieldCase{"1e-50", 0},
                                           FieldCase{"abc", 0}, FieldCase{"", 0},
                                           FieldCase{"1e39", 0, err::kOverflow},
                                           FieldCase{"-3.5e38", 0, err::kOverflow},
                                           FieldCase{"1e400", 0, err::kOverflow},
                                           FieldCase{"1.5%", 0, err::kTypeMismatch},
                                           FieldCase{"&H1FFFF%", 0, err::kTypeMismatch}));

class DurationTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DurationTest, FollowsTheDurationRule) {
  const FieldCase& c = GetParam();
  const TableResult r = read_every_way(kHeader + record("1", "2", c.text, "s"));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.error, c.error);
  if (c.error != 0) {
    // Raised once all ten fields are in (reported as field 6, the duration's
    // own); the unit is already stored.
    EXPECT_EQ(r.field, 6);
    EXPECT_EQ(r.store->unit[1], unit("s "));
  } else {
    EXPECT_EQ(r.store->duration[1], static_cast<float>(c.expected));
    EXPECT_EQ(std::signbit(r.store->duration[1]), std::signbit(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DurationTest,
    ::testing::Values(FieldCase{"-", 0}, FieldCase{"  -  ", 0}, FieldCase{"\t-", 0}, FieldCase{"\"-\"", 0},
                      FieldCase{"\" - \"", 0}, FieldCase{"-5", -5}, FieldCase{"- 5", -5},
                      FieldCase{"\"-5\"", -5}, FieldCase{"-" + std::string(100, ' ') + "5", -5},
                      FieldCase{"-5" + std::string(300, ' '), -5}, FieldCase{"1.5e3", 1500},
                      FieldCase{"1 000", 1000}, FieldCase{"n/a", 0}, FieldCase{"", 0},
                      FieldCase{"1e-50", 0}, FieldCase{"-1e-50", 0}, FieldCase{"0.1", 0.1f},
                      FieldCase{"3.4028235e38", FLT_MAX}, FieldCase{"\t\"12\"", 12},
                      FieldCase{"\"\n\t 12\"", 12}, FieldCase{"\"1\r\n2\"", 12}, FieldCase{"\"1\0"s "5\"", 15}, FieldCase{"1\0"s "5", 15}, FieldCase{"1%", 1},
                      FieldCase{"&H1F", 31},
                      // The numeric value looks at 128 bytes after the blanks.
                      FieldCase{"\"   " + std::string(127, '0') + "5\"", 5},
                      FieldCase{"\"   " + std::string(128, '0') + "5\"", 0},
                      FieldCase{"1" + std::string(127, '0') + "e-120", 0, err::kOverflow},
                      FieldCase{"1e39", 0, err::kOverflow}, FieldCase{"-1e39", 0, err::kOverflow},
                      FieldCase{"-" + std::string(50, ' ') + "1e39", 0, err::kOverflow},
                      FieldCase{"1.5%", 0, err::kTypeMismatch}, FieldCase{"1e999", 0, err::kOverflow}));

struct UnitCase {
  std::string text;
  const char* expected;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << shown(c.text); }

class UnitCodeTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitCodeTest, KeepsTwoBytesSpacePadded) {
  const TableResult r = read_every_way(kHeader + record("1", "2", "3", GetParam().text));
  ASSERT_EQ(r.count, 1);
  ASSERT_EQ(r.error, 0);
  const char* e = GetParam().expected;
  EXPECT_EQ(r.store->unit[1], (UnitCode{static_cast<std::uint8_t>(e[0]), static_cast<std::uint8_t>(e[1])}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitCodeTest,
    ::testing::Values(UnitCase{"ms", "ms"}, UnitCase{"min", "mi"}, UnitCase{"s", "s "},
                      UnitCase{"\"m\"", "m "}, UnitCase{"", "  "}, UnitCase{"MS", "MS"},
                      UnitCase{"  ms  ", "ms"}, UnitCase{"m s", "m "}, UnitCase{"\" m\"", " m"},
                      UnitCase{"\"\"", "  "}, UnitCase{"\"a,b\"", "a,"}, UnitCase{"\t\ts", "s "},
                      UnitCase{"s\t", "s\t"}, UnitCase{"\t\"h\"x", "h "}, UnitCase{"\t\"hx", "hx"},
                      UnitCase{"\0  ms"s, "ms"}, UnitCase{"m\0s"s, "ms"}, UnitCase{"\"\0m\0s\""s, "ms"}, UnitCase{"y\nr", "yr"},
                      UnitCase{"\"\xB5s\"", "\xB5s"}, UnitCase{"ms" + std::string(100000, 'x'), "ms"}));

// Tables pieced together from fragments that touch every rule: whatever they
// hold, the buffer's fast way and the byte-by-byte way must agree.
TEST(TableReader, RandomTablesReadTheSameInAnyChunks) {
  static const std::string kFragments[] = {
      "12",   "-3.5", "1e39", "&HFFFF", "1.5%", "\"a,b\"", "\"",   " ",    "\t",     "\0"s, "\n",
      "\r",   "\r\n", ",",    ",",      ",",    "-",       "x y",  "\x1A", "ms",     "%",   "  ",
      "\"-\"", "1 2", "\n\r", "abc",    "0.5",  "32767.5", "\"\"", "&o17", "1e-50",  "q\"r"};
  std::mt19937 rng(12345);
  for (int table = 0; table < 400; ++table) {
    std::string bytes = kHeader;
    const std::uint32_t pieces = rng() % 80;
    for (std::uint32_t i = 0; i < pieces; ++i) bytes += kFragments[rng() % std::size(kFragments)];
    SCOPED_TRACE(shown(bytes.substr(kHeader.size()), 1000));
    read_every_way(bytes);
    if (HasFailure()) return;
  }
}

// The side store of first fields: the value as the text rules give it, at
// most 24 bytes, control bytes as '?'.
TEST(TableReader, KeepsEachStoredRecordsFirstField) {
  struct Case {
    std::string field;
    std::string name;
  };
  const Case cases[] = {
      {"238U", "238U"},
      {"  238U  ", "238U"},
      {"\"238U, the long one\"", "238U, the long one"},
      {"\t\"x\"y", "x"},
      {"", ""},
      {"\"\"", ""},
      {std::string("2\0" "38U", 5), "238U"},  // NULs are dropped
      {"a\tb\x1b[2Jc\x7f", "a?b?[2Jc?"},
      {"\"two\r\nlines\"", "two??lines"},
      {"a\nb", "ab"},  // a line feed in an unquoted text is dropped
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
      {"\"" + std::string(100000, 'n') + "\"", std::string(24, 'n')},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  std::string table = kHeader;
  for (const Case& c : cases) table += c.field + ",1,2,0,0,1,s,,,\r\n";
  for (std::size_t chunk : {0u, 1u, 5u}) {
    MemoryInputFile file(table);
    file.chunks_of(chunk);
    auto names = std::make_unique<RecordNames>();
    const TableResult r = read_table(file, names.get());
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.count, static_cast<std::int64_t>(std::size(cases)));
    for (std::size_t k = 1; k <= std::size(cases); ++k) {
      EXPECT_EQ(names->name(k), cases[k - 1].name) << shown(cases[k - 1].field) << ", chunks of " << chunk;
      expect_record(r, k, 1, 2, 1.0f, unit("s "));
    }
  }
}

TEST(TableReader, KeepsNamesOnlyForStoredRecords) {
  std::string table = kHeader;
  for (int k = 1; k <= 5001; ++k) table += "r" + std::to_string(k) + ",1,2,0,0,1,s,,,\r\n";
  auto names = std::make_unique<RecordNames>();
  MemoryInputFile file(table);
  const TableResult r = read_table(file, names.get());
  EXPECT_EQ(r.count, 5001);
  EXPECT_EQ(names->name(1), "r1");
  EXPECT_EQ(names->name(5000), "r5000");
  EXPECT_EQ(names->name(0), "");
  EXPECT_EQ(sizeof names->names, 5001u * 24u);
}

// ---------------------------------------------------------------------------
// Lines for messages, as an editor counts them: a line ends at LF, CR LF or a
// CR alone. They never change what is read.

// Line ends counted one byte at a time, the way the definition reads.
std::uint64_t line_ends_one_by_one(const std::string& bytes, bool cr_before) {
  std::uint64_t count = 0;
  for (char c : bytes) {
    if (c == '\r' || (c == '\n' && !cr_before)) ++count;
    cr_before = c == '\r';
  }
  return count;
}

TEST(TableReaderLines, LineEndsAreEachCrAndEachLfThatFollowsNoCr) {
  const struct {
    std::string bytes;
    bool cr_before;
    std::uint64_t ends;
  } cases[] = {
      {"", false, 0},          {"\r\n", false, 1},       {"\n\r", false, 2},  {"\r\r\n\n", false, 3},
      {"\n", true, 0},        {"\n", false, 1},          {"x\ry", false, 1},  {"\n\n\n", true, 2},
      // Pairs across the sixteen-byte steps of the fast count.
      {std::string(15, 'x') + "\r\n", false, 1}, {std::string(16, 'x') + "\r\n", false, 1},
      {std::string(15, 'x') + "\r" + std::string(16, 'y') + "\n", false, 2},
      {"\n" + std::string(31, 'x'), true, 0}, {std::string(64, '\n'), true, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.bytes) + (c.cr_before ? " after a CR" : ""));
    const Bytes bytes = as_bytes(c.bytes);
    EXPECT_EQ(count_line_ends(bytes.data(), bytes.data() + bytes.size(), c.cr_before), c.ends);
  }
  // Random runs of CR, LF and other bytes, of every length around the steps.
  std::mt19937 rng(99);
  for (int run = 0; run < 2000; ++run) {
    std::string bytes(rng() % 70, 'x');
    for (char& c : bytes) c = "\r\nx"[rng() % 3];
    const bool cr_before = rng() % 2 == 1;
    const Bytes view = as_bytes(bytes);
    ASSERT_EQ(count_line_ends(view.data(), view.data() + view.size(), cr_before),
              line_ends_one_by_one(bytes, cr_before))
        << shown(bytes, 100) << (cr_before ? " after a CR" : "");
  }
}

}  // namespace

void PrintTo(const TablePosition& at, std::ostream* os) { *os << at.line << ":" << at.column; }

namespace {

// The line and column of every byte, worked out the way the definition
// reads: each CR and each LF starts a line, except that the LF of a CR LF
// only moves that line's start past it.
std::vector<TablePosition> positions_one_by_one(const std::string& bytes) {
  std::vector<TablePosition> out;
  std::uint64_t line = 1, line_start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    out.push_back({line, i - line_start + 1});
    if (i == bytes.size()) break;
    const char c = bytes[i];
    if (c == '\r' || (c == '\n' && (i == 0 || bytes[i - 1] != '\r'))) ++line;
    if (c == '\r' || c == '\n') line_start = i + 1;
  }
  return out;
}

// The byte source's positions, of the next byte and of places marked a while
// before and asked for later (also from an earlier buffer, and out of the
// order they lie in), for every size of buffer and of the file's reads.
TEST(TableReaderLines, PositionsOfBytesAndMarksAreAnEditorsLinesAndColumns) {
  std::mt19937 rng(7);
  for (int run = 0; run < 400; ++run) {
    std::string bytes(rng() % 120, 'x');
    for (char& c : bytes) c = "\r\nxy"[rng() % 4];
    const std::vector<TablePosition> expected = positions_one_by_one(bytes);
    MemoryInputFile file(bytes);
    file.random_chunks(rng(), 1 + rng() % 20);
    ByteSource source(file, 1 + rng() % 33);
    std::array<std::uint64_t, ByteSource::kMarks> marked{};  // offset + 1 of each mark, 0: none
    SCOPED_TRACE(shown(bytes, 200));
    for (std::uint64_t offset = 0;; ++offset) {
      if (rng() % 3 == 0) {
        ASSERT_EQ(source.position(), expected[offset]) << "byte " << offset;
      }
      if (source.get() == ByteSource::kEnd) {
        ASSERT_EQ(offset, bytes.size());
        break;
      }
      if (rng() % 4 == 0) {
        const std::size_t slot = rng() % ByteSource::kMarks;
        source.mark_last(slot);
        marked[slot] = offset + 1;
      }
      if (rng() % 5 == 0) {
        const std::size_t slot = rng() % ByteSource::kMarks;
        if (marked[slot] != 0) {
          ASSERT_EQ(source.position_of_mark(slot), expected[marked[slot] - 1]) << "mark " << slot;
        }
      }
    }
    for (std::size_t slot = 0; slot < ByteSource::kMarks; ++slot) {
      ASSERT_EQ(source.position_of_mark(slot), marked[slot] == 0 ? TablePosition{} : expected[marked[slot] - 1]);
    }
    source.mark_end(0);
    EXPECT_EQ(source.position_of_mark(0), expected.back());
  }
}

struct LinesCase {
  const char* name;
  std::string bytes;
  ErrorNumber error;
  std::uint64_t field_line;  // of the failing field; after a good table, of the last record's field 6
  std::optional<TableReader::RecordInsideLine> inside_line;
  std::optional<std::uint64_t> lone_line_feed;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class LinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LinesTest, NameTheLinesAnEditorShows) {
  const LinesCase& c = GetParam();
  const TableResult r = read_every_way(c.bytes);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.field_line, c.field_line);
  EXPECT_EQ(r.inside_line, c.inside_line);
  EXPECT_EQ(r.lone_line_feed, c.lone_line_feed);
}

using Inside = TableReader::RecordInsideLine;
const std::string kThird = record("50", "60", "2", "h");

INSTANTIATE_TEST_SUITE_P(
    Tables, LinesTest,
    ::testing::Values(
        LinesCase{"a good table: field 6 of the last record is in the last line", kPlainTable, 0, 3, {}, {}},
        LinesCase{"an empty table", "", err::kInputPastEnd, 1, {}, {}},
        LinesCase{"a number out of range in line 3", kHeader + kFirst + record("40000", "1", "1", "s") + kThird,
                  err::kOverflow, 3, {}, {}},
        LinesCase{"the half-life's number belongs to field 6, not to the last field",
                  kHeader + kFirst + "n,1,2,1,1\r\n1e39,s,x,\r\ny,z\r\n", err::kOverflow, 4, {}, {}},
        LinesCase{"line ends inside a quoted field count",
                  kHeader + "n,1,2,1,1,1,s,\"a\r\nb\r\nc\",y,z\r\n" + record("1", "2", "1e39", "s"), err::kOverflow, 5, {}, {}},
        LinesCase{"lines that end with CR alone", replace_all(kHeader + kFirst + record("1", "&H10000", "1", "s"), "\r\n", "\r"),
                  err::kOverflow, 3, {}, {}},
        LinesCase{"a blank line after the last record: the table ends below it", kPlainTable + "\r\n",
                  err::kInputPastEnd, 5, {}, {}},
        LinesCase{"cut inside the last line", kHeader + kFirst + "n,1,2", err::kInputPastEnd, 3, {}, {}},
        LinesCase{"a comma too many in line 3",
                  kHeader + kFirst + "name,30,40,,1.5,2,-,s,x,y,z\r\n" + kThird, err::kInputPastEnd, 5,
                  Inside{3, {3, 27}, {3, 1}}, {}},
        LinesCase{"a field too few in line 2",
                  kHeader + "name,10,20,1.5,2,1.5,ms,x,y\r\n" + kSecond + kThird, err::kInputPastEnd, 5,
                  Inside{2, {3, 6}, {2, 1}}, {}},
        LinesCase{"a record over three lines, then one that begins inside a line",
                  kHeader + "name,10,20\r\n1.5,2\r\n1.5,ms,x,y,z,extra," + kSecond, err::kInputPastEnd, 5,
                  Inside{2, {4, 14}, {2, 1}}, {}},
        LinesCase{"a header of nine names", "a,b,c,d,e,f,g,h,i\r\n" + kFirst + kSecond, err::kInputPastEnd, 4,
                  Inside{1, {2, 6}, {1, 1}}, {}},
        LinesCase{"a header of eleven names", "a,b,c,d,e,f,g,h,i,j,k\r\n" + kFirst + kSecond, err::kInputPastEnd, 4,
                  Inside{1, {1, 21}, {1, 1}}, {}},
        LinesCase{"lines that end with LF alone", replace_all(kPlainTable + kThird, "\r\n", "\n"), err::kInputPastEnd, 5,
                  Inside{1, {2, 6}, {1, 1}}, 1},
        LinesCase{"a LF alone at the very end made nothing slide", kHeader + kFirst + "n,1,2\n", err::kInputPastEnd, 4,
                  {}, {}},
        LinesCase{"one LF alone in line 3", kHeader + kFirst + record("30", "40", "-", "s", "\n") + kThird,
                  err::kInputPastEnd, 5, Inside{3, {4, 6}, {3, 1}}, 3},
        LinesCase{"a line feed inside quotes ends a line, but is not a lone one outside quotes",
                  kHeader + "n,1,2,1,1,1,s,\"a\nb\",y,z\r\n" + record("40000", "1", "1", "s"), err::kOverflow, 4, {}, {}},
        LinesCase{"a record that begins right after a closing quote",
                  kHeader + "n,1,2,1,1,1,s,x,y,\"z\"n,3,4,1,1,1,s,x,y,z\r\n", 0, 2, Inside{2, {2, 22}, {2, 1}}, {}}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });


// ---------------------------------------------------------------------------
// More than the store holds.

// `n` records with row k % 200, column k % 320 and duration k.
std::string numbered_records(int from, int to) {
  std::string out;
  for (int k = from; k <= to; ++k) {
    out += record(std::to_string(k % 200), std::to_string(k % 320), std::to_string(k), "s");
  }
  return out;
}

TEST(TableReader, ReadsExactly5000Records) {
  const TableResult r = read_every_way(kHeader + numbered_records(1, 5000));
  EXPECT_EQ(r.count, 5000);
  EXPECT_EQ(r.error, 0);
  expect_record(r, 1, 1, 1, 1.0f, unit("s "));
  expect_record(r, 5000, 0, 5000 % 320, 5000.0f, unit("s "));
}

TEST(TableReader, ReadsRecordsBeyond5000WithoutStoringThem) {
  const TableResult r = read_every_way(kHeader + numbered_records(1, 5003));
  EXPECT_EQ(r.count, 5003);
  EXPECT_EQ(r.error, 0);
  expect_record(r, 5000, 0, 5000 % 320, 5000.0f, unit("s "));
}

TEST(TableReaderLines, TheFirstRecordNotStoredIsNamedByItsLine) {
  MemoryInputFile file(kHeader + numbered_records(1, 5003));
  TableReader reader(file);
  auto store = std::make_unique<RecordStore>();
  reader.read_header();
  std::int64_t k = 0;
  while (!reader.at_end()) reader.read_record(*store, ++k);
  EXPECT_EQ(k, 5003);
  EXPECT_EQ(reader.first_record_not_stored(), (TablePosition{5002, 1}));  // the header is line 1
}

TEST(TableReader, ChecksRecordsBeyond5000ByTheSameRules) {
  static const std::string good = kHeader + numbered_records(1, 5001);
  struct Tail {
    std::string bytes;
    ErrorNumber error;
    int field;
  };
  for (const Tail& tail : {Tail{"n,1,2,1e39,0,1,s,x,y,z\r\n", err::kOverflow, 4},
                           Tail{"n,40000,2,0,0,1,s,x,y,z\r\n", err::kOverflow, 2},
                           Tail{"n,1,2,0,0,1e39,s,x,y,z\r\n", err::kOverflow, 6},
                           Tail{"n,1,2,0,0,1.5%,s,x,y,z\r\n", err::kTypeMismatch, 6},
                           Tail{"n,1,2,0,0,1,s", err::kInputPastEnd, 8}}) {
    SCOPED_TRACE(tail.bytes);
    const TableResult r = read_every_way(good + tail.bytes);
    EXPECT_EQ(r.count, 5002);
    EXPECT_EQ(r.error, tail.error);
    EXPECT_EQ(r.field, tail.field);
    expect_record(r, 5000, 0, 5000 % 320, 5000.0f, unit("s "));
  }
}

// ---------------------------------------------------------------------------
// The file underneath.

TEST(TableReader, ReadErrorsStopTheReadingWithTheirNumber) {
  const std::string table = kHeader + kFirst + kSecond;
  struct Failure {
    std::uint64_t offset;
    ErrorNumber error;
    std::int64_t count;
  };
  for (const Failure& f : {Failure{0, err::kPathFileAccess, 0}, Failure{5, err::kPermissionDenied, 0},
                           Failure{kHeader.size() + kFirst.size() + 3, err::kPathFileAccess, 2}}) {
    MemoryInputFile file(table);
    file.fail_at(f.offset, f.error);
    const TableResult r = read_every_way(file);
    EXPECT_EQ(r.error, f.error) << "offset " << f.offset;
    EXPECT_EQ(r.count, f.count) << "offset " << f.offset;
  }
}

TEST(TableReader, TheEndOnceMetStaysMetWhenTheFileGrows) {
  MemoryInputFile file(kHeader);
  TableReader reader(file);
  reader.read_header();
  ASSERT_TRUE(reader.at_end());
  file.append(kFirst);
  EXPECT_TRUE(reader.at_end());
  RecordStore store;
  try {
    reader.read_record(store, 1);
    ADD_FAILURE() << "no error";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.number(), err::kInputPastEnd);
    EXPECT_EQ(reader.field_number(), 1);
  }
}

TEST(TableReader, TheEndOfTableTestConsumesNothing) {
  MemoryInputFile file(kHeader + kFirst);
  file.chunks_of(1);
  TableReader reader(file);
  reader.read_header();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(reader.at_end());
  RecordStore store;
  reader.read_record(store, 1);
  EXPECT_EQ(store.row[1], 10);
  EXPECT_TRUE(reader.at_end());
}

// Gigabyte fields are read without memory that grows with them: a discarded
// text field, the duration text and a numeric field.
TEST(TableReader, ReadsHugeFieldsInConstantMemory) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  constexpr std::uint64_t kHuge = std::uint64_t{64} << 20;
  MemoryInputFile file(std::vector<MemoryInputFile::Piece>{
      {kHeader + "n,1,2,0.5", 1}, {"0", kHuge},         // field 4: 0.5000...
      {",2,1.5e3", 1},            {"x", kHuge},         // field 6: 1.5e3xxx...
      {",ms", 1},                 {"s", kHuge},         // field 7: mssss...
      {",\"", 1},                {"y,\r\n", kGiB / 4},  // field 8: 1 GiB, quoted
      {"\",9,10\r\n", 1}});
  g_allocated = 0;
  g_counting = true;
  const TableResult r = read_table(file);
  g_counting = false;
  EXPECT_LT(g_allocated.load(), std::size_t{1} << 20);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.error, 0);
  expect_record(r, 1, 1, 2, 1500.0f, unit("ms"));
  EXPECT_EQ(file.position(), file.size());
}

}  // namespace
}  // namespace ornavel
