#pragma once
// One field of the data table together with its separator. Commas and line
// ends (CR, or CR LF) separate fields; a text field may be quoted; a numeric
// field also ends at a space. Every kind keeps only the few bytes its value
// needs, so a field of any length is read in constant memory.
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
  explicit TextValue(std::size_t window = kTextValueWindow) : window_limit_(window) {}

  void clear() { length_ = window_size_ = 0; }
  // False once nothing further in the value can change what is kept.
  bool wants() const { return length_ < 2 || window_size_ < window_limit_; }
  void put(std::uint8_t b) {
    if (length_ < 2) head_[length_++] = b;
    if (window_size_ < window_limit_ && (window_size_ > 0 || !is_leading_blank(b))) {
      window_[window_size_++] = b;
    }
  }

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

class FieldReader {
 public:
  explicit FieldReader(ByteSource& bytes) : bytes_(bytes) {}

  // A text field whose value nobody uses.
  void skip_text();
  // A text field into `value` (cleared first).
  void read_text(TextValue& value);
  // A numeric field: the number rules over its first 255 bytes after blanks.
  double read_number();
  std::int16_t read_integer() { return to_integer_field(read_number()); }
  float read_float() { return to_float_field(read_number()); }

 private:
  template <class Value>
  void read_any_text(Value& value);
  template <class Value>
  void read_quoted(Value& value);
  template <class Value>
  void read_unquoted(int b, Value& value);
  int first_byte();
  void end_line_after_cr();
  void find_separator();

  ByteSource& bytes_;
  // The field text of the numeric field being read, from its first byte that
  // is not a blank, up to kNumericFieldWindow bytes.
  std::array<std::uint8_t, kNumericFieldWindow> number_text_{};
  std::size_t number_size_ = 0;
};

}  // namespace ornavel
