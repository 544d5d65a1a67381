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
#include <array>
#include <cstddef>
#include <cstdint>

#include "chart/byte_source.hpp"
#include "chart/number_rules.hpp"
#include "chart/record_store.hpp"

namespace ornavel {

// What the program needs of a text field's value: its first two bytes (the
// unit code), whether it is exactly one byte long (the dash test), and its
// first bytes after the leading blanks (the numeric value), up to `window`.
class TextValue {
 public:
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

// Reads fields one at a time from a byte source.
class FieldReader {
 public:
  explicit FieldReader(ByteSource& bytes) : bytes_(bytes) {}

  // A text field whose value nobody uses.
  void skip_text();
  // A text field into `value` (cleared first).
  void read_text(TextValue& value);
  // A numeric field into an integer field and into a float field.
  std::int16_t read_integer() { return integer_field_value(read_number_text()); }
  float read_float() { return float_field_value(read_number_text()); }

 private:
  // A numeric field's text from its first byte that is not a blank, up to
  // kNumericFieldWindow bytes; valid until the next field is read.
  Bytes read_number_text();

  template <class Value>
  void read_any_text(Value& value);
  template <class Value>
  void read_quoted(Value& value);
  template <class Value>
  void read_unquoted(Value& value);
  void keep_number_bytes(Bytes run);
  int first_byte();
  void end_line_after_cr();
  void find_separator();

  ByteSource& bytes_;
  std::array<std::uint8_t, kNumericFieldWindow> number_text_{};
  std::size_t number_size_ = 0;
};

}  // namespace ornavel
