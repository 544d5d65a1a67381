// The table reader and the number rules on arbitrary bytes.
//
// Input: one mode byte, then the table. With a mode of 0x80..0x8F the table is
// repeated 2^(mode & 15) times (at most kMaxTable bytes in all), so that
// tables of more than 5000 records come within reach.
//
// Properties:
// - the reader gives the records, count, error and field of a plain model
//   written from the table's rules (table_model.hpp);
// - the same bytes delivered in one read per buffer, one byte per read and in
//   random short reads give exactly the same records, count, error and field,
//   and the same lines and columns for messages;
// - the table check reads the same count and error, its findings in order;
// - a 0x1A byte ends the table: anything after it changes nothing;
// - watched by an observer and keeping the records' first fields, the reader
//   reads exactly the same, the observer sees fields begin in order, and the
//   table check (--check) stops where the reader stops, with its error;
// - the record count is the number of records begun, and each record begun
//   needs at least ten bytes before it (ten fields of at least one byte);
// - nothing is written to slot 0 or to slots above the record count or above
//   5000, nor around the store; stored durations are finite and never -0;
// - the number rules give a value (never NaN) or raise Overflow or Type
//   mismatch, whichever way the text takes through them, and a decimal number
//   is its correctly rounded value or one unit in the last place away
//   (number_model.hpp).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "chart/number_rules.hpp"
#include "chart/record_names.hpp"
#include "chart/record_store.hpp"
#include "chart/table_check.hpp"
#include "chart/table_reader.hpp"
#include "support/memory_files.hpp"
#include "number_model.hpp"
#include "table_model.hpp"
#include "runctl/error.hpp"

namespace ornavel {
namespace {

constexpr std::size_t kMaxTable = 96 * 1024;
constexpr std::uint64_t kGuard = 0xA5C3'5A3C'0FF0'F00Full;
constexpr std::int16_t kRowMark = 31323;
constexpr std::int16_t kColumnMark = -29113;
constexpr std::uint32_t kDurationMark = 0x7FC0DEAD;  // a NaN: never stored by the reader
constexpr UnitCode kUnitMark = {0xFE, 0xFD};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}
void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

float duration_mark() {
  float f;
  std::memcpy(&f, &kDurationMark, sizeof f);
  return f;
}

// The store with guard words on both sides and every slot marked as unwritten.
struct GuardedStore {
  std::uint64_t before[32];
  RecordStore store;
  std::uint64_t after[32];

  GuardedStore() {
    for (auto& g : before) g = kGuard;
    for (auto& g : after) g = kGuard;
    store.row.fill(kRowMark);
    store.column.fill(kColumnMark);
    store.duration.fill(duration_mark());
    store.unit.fill(kUnitMark);
  }

  // Slots from..to (inclusive) still hold the marks.
  bool untouched(std::size_t from, std::size_t to) const;
  bool guards_intact() const {
    for (auto g : before)
      if (g != kGuard) return false;
    for (auto g : after)
      if (g != kGuard) return false;
    return true;
  }
};

const GuardedStore& pristine() {
  static const GuardedStore marked;
  return marked;
}

template <class Array>
bool same_range(const Array& a, const Array& b, std::size_t from, std::size_t to) {
  return std::memcmp(&a[from], &b[from], (to - from + 1) * sizeof a[0]) == 0;
}

bool GuardedStore::untouched(std::size_t from, std::size_t to) const {
  if (from > to) return true;
  const RecordStore& p = pristine().store;
  return same_range(store.row, p.row, from, to) && same_range(store.column, p.column, from, to) &&
         same_range(store.duration, p.duration, from, to) && same_range(store.unit, p.unit, from, to);
}

struct Outcome {
  std::int64_t count = 0;
  ErrorNumber error = 0;
  int field = 0;
  // Where messages place the reading (they do not depend on how it was read).
  std::uint64_t field_line = 0;
  std::optional<TableReader::RecordInsideLine> inside_line;
  std::uint64_t lone_line_feeds = 0;
  TablePosition first_lone_line_feed;
  bool same_places(const Outcome& o) const {
    return field_line == o.field_line && inside_line == o.inside_line && lone_line_feeds == o.lone_line_feeds &&
           first_lone_line_feed == o.first_lone_line_feed;
  }
};

// Sees everything an observer is shown and checks its order.
class OrderedObserver final : public TableObserver {
 public:
  void field_begins(std::int64_t record, int field, TablePosition at) override {
    check(at >= last_at_, "a field began before the one before it");
    check(record > record_ || (record == record_ && field > field_), "fields out of order");
    check(field >= 1 && field <= 10, "a field number outside 1..10");
    last_at_ = at;
    record_ = record;
    field_ = field;
  }
  void number_text(std::int64_t record, int field, Bytes) override {
    check(record == record_ && field == field_ && field >= 2 && field <= 5, "a number text outside fields 2 to 5");
  }
  void duration_text(std::int64_t record, bool, Bytes window) override {
    check(record == record_ && field_ == 6, "the duration text outside field 6");
    check(window.size() <= kTextValueWindow, "the duration's window too long");
  }

 private:
  TablePosition last_at_{};
  std::int64_t record_ = 0;
  int field_ = 0;
};

// The reading sequence as the main sequence drives it; watched and keeping
// names when they are given.
Outcome read_table(MemoryInputFile& file, GuardedStore& guarded, TableObserver* observer = nullptr,
                   RecordNames* names = nullptr) {
  Outcome out;
  TableReader reader(file);
  reader.observe(observer);
  reader.keep_names(names);
  try {
    reader.read_header();
    while (!reader.at_end()) {
      ++out.count;
      reader.read_record(guarded.store, out.count);
    }
  } catch (const RaisedError& e) {
    out.error = e.number();
    out.field = reader.field_number();
  }
  out.field_line = reader.field_line();
  out.inside_line = reader.first_record_inside_a_line();
  if (const auto lone = reader.lone_line_feeds()) {
    out.lone_line_feeds = lone->count;
    out.first_lone_line_feed = lone->first;
  }
  return out;
}

bool same_store(const RecordStore& a, const RecordStore& b) {
  return std::memcmp(a.row.data(), b.row.data(), sizeof a.row) == 0 &&
         std::memcmp(a.column.data(), b.column.data(), sizeof a.column) == 0 &&
         std::memcmp(a.duration.data(), b.duration.data(), sizeof a.duration) == 0 &&
         std::memcmp(a.unit.data(), b.unit.data(), sizeof a.unit) == 0;
}

void check_one_reading(const Outcome& out, const GuardedStore& guarded, std::uint64_t table_size) {
  check(guarded.guards_intact(), "a write outside the record store");
  check(guarded.untouched(0, 0), "slot 0 was written");
  const std::int64_t last_written = std::min<std::int64_t>(out.count, RecordStore::kCapacity);
  check(guarded.untouched(static_cast<std::size_t>(last_written) + 1, RecordStore::kCapacity),
        "a slot above the record count was written");
  // Complete records: all four values stored, durations finite and never -0.
  const std::int64_t complete = out.error == 0 ? last_written : std::min<std::int64_t>(out.count - 1, last_written);
  for (std::int64_t k = 1; k <= complete; ++k) {
    const float d = guarded.store.duration[static_cast<std::size_t>(k)];
    check(std::isfinite(d), "a stored duration is not finite");
    check(!(d == 0.0f && std::signbit(d)), "a stored duration is -0");
  }
  // Ten fields of at least one byte each for the header and every record
  // before the last one begun; all of the last one when it completed.
  const std::uint64_t needed = static_cast<std::uint64_t>(out.error == 0 ? out.count + 1 : out.count) * 10;
  check(needed <= table_size, "more records begun than the bytes allow");
  check(out.count >= 0, "negative record count");
  if (out.error != 0) {
    check(out.field >= 1 && out.field <= 10, "error outside a field");
    const ErrorNumber e = out.error;
    check(e == err::kInputPastEnd || e == err::kOverflow || e == err::kTypeMismatch,
          "the reader raised an error it has no cause for");
  }
}

std::uint64_t hash_of(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// ---------------------------------------------------------------------------
// The number rules on the raw bytes.

struct NumberOutcome {
  double value = 0;
  ErrorNumber error = 0;
};

template <class F>
NumberOutcome evaluate(F&& f) {
  NumberOutcome out;
  try {
    out.value = f();
  } catch (const RaisedError& e) {
    out.error = e.number();
  }
  check(out.error == 0 || out.error == err::kOverflow || out.error == err::kTypeMismatch,
        "the number rules raised an error other than Overflow or Type mismatch");
  if (out.error == 0) check(!std::isnan(out.value), "a number's value is NaN");
  return out;
}

bool same(const NumberOutcome& a, const NumberOutcome& b) {
  return a.error == b.error && (a.error != 0 || std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

void check_number_rules(Bytes text) {
  const NumberOutcome plain = evaluate([&] { return value_of_number(text); });
  // "!" after a number is a type mark that changes nothing; the first byte
  // after the number decides the mark, so for any text the value and the
  // error stay the same.
  std::vector<std::uint8_t> marked(text.begin(), text.end());
  marked.push_back('!');
  check(same(plain, evaluate([&] { return value_of_number(marked); })), "a trailing ! changed the number");

  if (const auto expected = model::decimal_value(text)) {
    if (expected->zero) {
      check(plain.error == 0 && plain.value == 0 && !std::signbit(plain.value), "no number, or zero digits, is not +0");
    } else if (std::isinf(expected->value)) {
      check(plain.error == err::kOverflow, "a number beyond the doubles did not overflow");
    } else if (std::fabs(expected->value) < std::numeric_limits<double>::max()) {
      const double v = expected->value;
      const bool near = plain.value == v || (v == 0 && plain.value == 0) ||
                        plain.value == std::nextafter(v, -INFINITY) || plain.value == std::nextafter(v, INFINITY);
      if (plain.error != 0 || !near) {
        std::fprintf(stderr, "number rules: %a (error %u), correctly rounded: %a\n", plain.value, plain.error, v);
        fail("a decimal number more than one unit in the last place off");
      }
    }
  }

  evaluate([&] { return value_of_numeric_field(text); });
  evaluate([&] { return value_of_duration_text(text); });

  if (const auto whole = model::written_whole_number(text)) {
    check(plain.error == 0 && to_integer_field(plain.value) == *whole,
          "a whole number written plainly is not taken exactly");
  }
  if (plain.error == 0) {
    try {
      const std::int16_t r = to_integer_field(plain.value);
      check(std::fabs(static_cast<double>(r) - plain.value) <= 0.5, "integer field not the nearest");
    } catch (const RaisedError& e) {
      check(e.number() == err::kOverflow, "integer field raised other than Overflow");
      check(!(std::fabs(plain.value) < 32767.5), "integer field overflow inside the range");
    }
    try {
      const float f = to_float_field(plain.value);
      check(std::isfinite(f), "float field not finite");
    } catch (const RaisedError& e) {
      check(e.number() == err::kOverflow, "float field raised other than Overflow");
    }
  }
}

}  // namespace
}  // namespace ornavel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ornavel;
  if (size < 1 || size > kMaxTable) return 0;
  const std::uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // The number rules on the whole text and on each piece between commas,
  // which is where the table's numbers stand.
  const Bytes text(data + 1, std::min<std::size_t>(size - 1, 4096));
  check_number_rules(text);
  for (std::size_t start = 0, pieces = 0; start < text.size() && pieces < 64; ++pieces) {
    std::size_t end = start;
    while (end < text.size() && text[end] != ',') ++end;
    check_number_rules(text.subspan(start, end - start));
    start = end + 1;
  }

  std::uint64_t repeat = 1;
  if ((mode & 0xF0) == 0x80 && !bytes.empty()) {
    repeat = std::uint64_t{1} << (mode & 15);
    while (repeat > 1 && bytes.size() * repeat > kMaxTable) repeat /= 2;
  }
  const std::uint64_t table_size = bytes.size() * repeat;
  auto table = [&] { return MemoryInputFile(std::vector<MemoryInputFile::Piece>{{bytes, repeat}}); };

  static GuardedStore whole_store;  // static: too large for the fuzzer's stack
  whole_store = pristine();
  MemoryInputFile whole = table();
  const Outcome reference = read_table(whole, whole_store);
  check_one_reading(reference, whole_store, table_size);

  static GuardedStore other;
  {
    std::string whole_table;
    for (std::uint64_t i = 0; i < repeat; ++i) whole_table += bytes;
    other = pristine();
    const model::TableModel::Result expected = model::TableModel(whole_table).read(other.store);
    if (expected.count != reference.count || expected.error != reference.error ||
        expected.field != reference.field || !same_store(other.store, whole_store.store)) {
      std::fprintf(stderr, "reader: count %lld error %u field %d; model: count %lld error %u field %d\n",
                   static_cast<long long>(reference.count), reference.error, reference.field,
                   static_cast<long long>(expected.count), expected.error, expected.field);
      fail("the reader and the model of the table's rules disagree");
    }
  }

  const std::uint64_t h = hash_of(data, size);
  auto compare = [&](MemoryInputFile file, const char* how, bool watched = false) {
    other = pristine();
    static RecordNames names;
    OrderedObserver observer;
    const Outcome out = watched ? read_table(file, other, &observer, &names) : read_table(file, other);
    if (out.count != reference.count || out.error != reference.error || out.field != reference.field ||
        !out.same_places(reference) || !same_store(other.store, whole_store.store) || !other.guards_intact()) {
      std::fprintf(stderr, "%s: count %lld error %u field %d; whole read: count %lld error %u field %d\n", how,
                   static_cast<long long>(out.count), out.error, out.field,
                   static_cast<long long>(reference.count), reference.error, reference.field);
      fail("the same bytes read differently");
    }
  };
  compare(std::move(table().random_chunks(h, 1 + (h >> 40) % 64)), "short random reads");
  compare(std::move(table().random_chunks(h >> 5, 1 + (h >> 44) % 64)), "watched, with names", true);
  {
    MemoryInputFile checked = table();
    const CheckReport report = check_table(checked);
    check(report.records == reference.count, "the table check counts other records than the reader");
    check(report.stop.has_value() == (reference.error != 0), "the table check stops where the reader does not");
    if (report.stop) {
      check(report.stop_error == reference.error && report.stop->field == reference.field,
            "the table check stops with another error or field");
    }
    for (const CheckFinding& f : report.findings) check(f.at.line >= 1 && f.at.column >= 1, "a finding without a place");
  }
  // Repeated tables, which are long, are read only these ways to keep them
  // cheap; the other ways are tried on every table that is not repeated.
  if (repeat > 1) return 0;
  compare(std::move(table().chunks_of(1)), "one byte per read");
  {
    MemoryInputFile file = table();
    file.random_chunks(h >> 11, 1 + (h >> 50) % 64);
    const CheckReport report = check_table(file);
    check(report.records == reference.count, "the table check read another record count");
    check(report.stop.has_value() == (reference.error != 0) && report.stop_error == reference.error,
          "the table check stopped otherwise");
    check(std::is_sorted(report.findings.begin(), report.findings.end(),
                         [](const CheckFinding& a, const CheckFinding& b) { return a.at < b.at; }),
          "the table check's findings are out of order");
  }
  compare(std::move(table().random_chunks(h >> 7, 4096)), "random reads up to 4096 bytes");

  // Whatever follows a 0x1A byte is never read.
  compare(std::move(MemoryInputFile(std::vector<MemoryInputFile::Piece>{{bytes, repeat}, {"\x1A", 1}, {bytes, 1}})
                        .random_chunks(h >> 3, 300)),
          "a 0x1A and more bytes after the table");
  return 0;
}
