#pragma once
// One field of the data table together with its separator. Commas and line
// ends (CR, or CR LF) separate fields; a text field may be quoted; a numeric
// field also ends at a space. Every kind keeps only the few bytes its value
// needs, so a field of any length is read in constant memory.
//
// The rules go byte by byte; bytes that are simply part of a field are taken
// a run at a time (ByteSource::take_until stops at every byte that has a rule
// of its own), so the common field costs one scan and one look at its
// separator.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "chart/byte_source.hpp"
#include "chart/number_rules.hpp"
#include "chart/record_store.hpp"
#include "chart/table_position.hpp"

namespace ornavel {

// What the program needs of a text field's value: its first two bytes (the
// unit code), whether it is exactly one byte long (the dash test), and its
// first bytes after the leading blanks (the numeric value), up to `window`.
class TextValue {
 public:
  static constexpr bool kKept = true;
  explicit TextValue(std::size_t window = kTextValueWindow);

  void clear() { length_ = window_size_ = 0; }
  // False once nothing further in the value can change what is kept.
  bool wants() const { return length_ < 2 || window_size_ < window_limit_; }
  // The next bytes of the value.
  void put(Bytes run);

  // The first two bytes, padded with spaces.
  UnitCode unit_code() const {
    return {length_ > 0 ? head_[0] : std::uint8_t{' '}, length_ > 1 ? head_[1] : std::uint8_t{' '}};
  }
  bool is_dash() const { return length_ == 1 && head_[0] == '-'; }
  Bytes window() const { return {window_.data(), window_size_}; }

 private:
  std::size_t window_limit_;
  std::size_t length_ = 0;  // counts at most 2
  std::size_t window_size_ = 0;
  std::array<std::uint8_t, 2> head_{};
  std::array<std::uint8_t, kTextValueWindow> window_{};
};

// The first bytes of a text field's value, up to a limit of at most kSize:
// what the record's kept texts need, and whether the value went on beyond it.
class TextHead {
 public:
  static constexpr bool kKept = true;
  static constexpr std::size_t kSize = 96;

  explicit TextHead(std::size_t limit) : limit_(std::min(limit, kSize)) {}

  void clear() { size_ = 0; cut_ = false; }
  // Bytes beyond the limit are still wanted until one has been seen.
  bool wants() const { return !cut_; }
  void put(Bytes run) {
    const std::size_t n = std::min(limit_ - size_, run.size());
    std::copy_n(run.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += n;
    if (n < run.size()) cut_ = true;
  }
  Bytes bytes() const { return {bytes_.data(), size_}; }
  bool cut() const { return cut_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
  std::size_t limit_;
  std::size_t size_ = 0;
  bool cut_ = false;
};

// Reads fields one at a time from the data table's bytes.
class FieldReader {
 public:
  // Places in the table whose lines messages name. kField is where the field
  // being read or last read began (or, when the table ended before it, where
  // it ended) and kLoneLineFeed the first line feed outside quotes that did
  // not follow a CR; the table reader sets
  // the others.
  enum Place : std::size_t {
    kField, kLoneLineFeed, kDurationField, kRecord, kPreviousRecord,
    kRecordInsideLine, kRecordBeforeIt, kFirstRecordNotStored,
  };
  static_assert(kFirstRecordNotStored < ByteSource::kMarks);

  explicit FieldReader(InputFile& file, std::size_t buffer_size = ByteSource::kDefaultBufferSize)
      : bytes_(file, buffer_size) {}

  // True when no byte is left before the table's end. Consumes nothing.
  bool at_end() {
    if (bytes_.get() == ByteSource::kEnd) return true;
    bytes_.unget();
    return false;
  }

  // A text field whose value nobody uses.
  void skip_text();
  // A text field into `value` (cleared first).
  void read_text(TextValue& value);
  void read_text(TextHead& value);
  // A numeric field into an integer field and into a float field.
  std::int16_t read_integer() { return integer_field_value(read_number_text()); }
  float read_float() { return float_field_value(read_number_text()); }

  // How many fields so far ended at a line end (CR, or CR LF): when reading
  // a field raises it, that field ended at one.
  std::uint64_t line_ends() const { return line_ends_; }
  // Line feeds outside quotes that followed no CR, so far: each ends no
  // field, so with LF line ends the fields slide out of their lines. Several
  // in a row count once; the first is at place kLoneLineFeed.
  std::uint64_t lone_line_feeds() const { return lone_line_feeds_; }
  // Whether the table ended right after such line feeds.
  bool lone_line_feeds_ended_table() const { return lone_line_feeds_ended_table_; }
  // Where a place (see Place) lies, and where the next byte does.
  TablePosition position_of(Place place) const { return bytes_.position_of_mark(place); }
  TablePosition position() const { return bytes_.position(); }
  // Place `to` is where `from` is.
  void remember(Place from, Place to) { bytes_.copy_mark(from, to); }

  // A numeric field's text, or at least its first kNumericFieldWindow bytes
  // after its leading blanks; valid until the next field is read.
  Bytes read_number_text();

 private:

  template <class Value>
  void read_any_text(Value& value);
  template <class Value>
  void read_quoted(Value& value);
  template <class Value>
  void read_unquoted(Value& value);
  void keep_number_bytes(Bytes run);
  // What the byte after a run of plain bytes does to an unquoted field (a
  // numeric one also ends at a space): true when it ended the field.
  template <class OnLineFeed>
  bool ends_unquoted_field(bool numeric, OnLineFeed on_line_feed);

  // Start of a field: spaces are skipped (tabs are not; a NUL ends the
  // skipping and is then dropped with the field's bytes). The table ending
  // here is "Input past end of file".
  int first_byte() {
    int b;
    do b = bytes_.get();
    while (b == ' ');
    if (b == ByteSource::kEnd) [[unlikely]] {
      bytes_.mark_end(kField);
      raise_input_past_end();
    }
    bytes_.mark_last(kField);
    return b;
  }
  [[noreturn]] static void raise_input_past_end();

  // A carriage return ended the field; a line feed right after it is part of
  // that line end.
  void end_line_after_cr() {
    ++line_ends_;
    const int b = bytes_.get();
    if (b != '\n' && b != ByteSource::kEnd) bytes_.unget();
  }

  // After a numeric field that ended at a space, or a closing quote: further
  // spaces, then a comma or a line end is the separator; any other byte
  // begins the next field.
  void find_separator() {
    int b;
    do b = bytes_.get();
    while (b == ' ');
    if (b == ',' || b == ByteSource::kEnd) return;
    if (b == '\r') {
      end_line_after_cr();
      return;
    }
    bytes_.unget();
  }

  ByteSource bytes_;
  std::array<std::uint8_t, kNumericFieldWindow> number_text_{};
  std::size_t number_size_ = 0;
  std::uint64_t line_ends_ = 0;
  std::uint64_t lone_line_feeds_ = 0;
  bool lone_line_feeds_ended_table_ = false;
};

}  // namespace ornavel
