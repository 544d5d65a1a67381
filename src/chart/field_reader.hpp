#pragma once
// One field of the data table together with its separator. Commas and line
// ends (CR, or CR LF) separate fields; a text field may be quoted; a numeric
// field also ends at a space. Every kind keeps only the few bytes its value
// needs, so a field of any length is read in constant memory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chart/byte_source.hpp"
#include "chart/number_rules.hpp"
#include "chart/record_store.hpp"

namespace ornavel {

// What the program needs of a text field's value: its first two bytes (the
// unit code), whether it is exactly one byte long (the dash test), and its
// first bytes after the leading blanks (the numeric value), up to `window`.
class TextValue {
 public:
  explicit TextValue(std::size_t window = kTextValueWindow)
      : window_limit_(std::min(window, kTextValueWindow)) {}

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

// The bytes that matter while passing over a field or its unused rest, and
// the bytes that end the plain part of a field whose bytes are kept (after them
// the byte-by-byte rules take over). 0x1A is always among them.
namespace field_stops {
inline constexpr StopBytes<3> kText({',', '\r', '\n'});
inline constexpr StopBytes<4> kNumber({',', '\r', '\n', ' '});
inline constexpr StopBytes<1> kQuote({'"'});
inline constexpr StopBytes<4> kTextValue({',', '\r', '\n', 0});
inline constexpr StopBytes<2> kQuotedValue({'"', 0});
inline constexpr StopBytes<5> kNumberText({',', '\r', '\n', ' ', 0});
}  // namespace field_stops

// Reads fields one at a time. The common field lies whole in the buffer, in
// plain bytes up to a comma or a carriage return (for a numeric field also a
// space, for a quoted one its closing quote), and is read straight from the
// buffer. Whatever else a field holds - a NUL, a line feed, 0x1A, the end of
// the buffered bytes - sends it, from its start, through the byte-by-byte
// rules, which give the same result.
class FieldReader {
 public:
  explicit FieldReader(ByteSource& bytes) : bytes_(bytes) {}

  // A text field whose value nobody uses.
  [[gnu::always_inline]] void skip_text() {
    const std::uint8_t* p = skip_spaces(bytes_.here());
    if (*p == '"') {
      const std::uint8_t* q = find_stop(p + 1, field_stops::kQuote);
      if (*q == '"') {
        bytes_.move_to(q + 1);
        find_separator();
        return;
      }
    } else {
      const std::uint8_t* q = find_stop(p, field_stops::kText);
      if (*q == ',') {
        bytes_.move_to(q + 1);
        return;
      }
      if (*q == '\r') {
        bytes_.move_to(q + 1);
        end_line_after_cr();
        return;
      }
    }
    skip_text_by_bytes();
  }

  // A text field into `value` (cleared first).
  void read_text(TextValue& value);

  // A numeric field: the number rules over its first 255 bytes after blanks.
  double read_number() {
    Bytes text;
    return take_plain_number(text) ? numeric_field_value(text) : read_number_by_bytes();
  }
  std::int16_t read_integer() {
    Bytes text;
    if (!take_plain_number(text)) return to_integer_field(read_number_by_bytes());
    std::int16_t whole;
    return plain_whole_number(text, whole) ? whole : to_integer_field(numeric_field_value(text));
  }
  float read_float() { return to_float_field(read_number()); }

 private:
  static const std::uint8_t* skip_spaces(const std::uint8_t* p) {
    while (*p == ' ') ++p;  // the 0x1A after the buffered bytes stops this
    return p;
  }

  // A numeric field that lies whole in the buffer and ends at a comma, a CR
  // or a space: consumes it with its separator and gives its field text. The
  // text stays in the buffer after a comma; it is copied when the separator
  // needs more reading, so that a read error comes first, as byte by byte.
  [[gnu::always_inline]] bool take_plain_number(Bytes& text) {
    const std::uint8_t* p = skip_spaces(bytes_.here());
    const std::uint8_t* q = find_stop(p, field_stops::kNumberText);
    const std::uint8_t stop = *q;
    if (stop == ',') {
      bytes_.move_to(q + 1);
      text = Bytes(p, q);
      return true;
    }
    if (stop != '\r' && stop != ' ') return false;
    while (p != q && is_leading_blank(*p)) ++p;
    number_size_ = std::min<std::size_t>(static_cast<std::size_t>(q - p), kNumericFieldWindow);
    std::memcpy(number_text_.data(), p, number_size_);
    bytes_.move_to(q + 1);
    if (stop == '\r') {
      end_line_after_cr();
    } else {
      find_separator();
    }
    text = Bytes(number_text_.data(), number_size_);
    return true;
  }

  // A carriage return ended the field; a line feed right after it is part of
  // that line end.
  void end_line_after_cr() {
    const std::uint8_t* p = bytes_.here();
    if (*p == '\n') {
      bytes_.move_to(p + 1);
    } else if (*p == kEndOfTableByte) {
      end_line_after_cr_by_bytes();  // perhaps only the end of the buffered bytes
    }
  }
  // After a numeric field that ended at a space, or a closing quote: further
  // spaces, then a comma or a line end is the separator; any other byte
  // begins the next field.
  void find_separator() {
    const std::uint8_t* p = bytes_.here();
    if (*p == ',') {
      bytes_.move_to(p + 1);
    } else {
      find_separator_by_bytes();
    }
  }

  void end_line_after_cr_by_bytes();
  void find_separator_by_bytes();
  void skip_text_by_bytes();
  double read_number_by_bytes();
  template <class Value>
  void read_any_text(Value& value);
  template <class Value>
  void read_quoted(Value& value);
  template <class Value>
  void read_unquoted(int b, Value& value);
  int first_byte();

  ByteSource& bytes_;
  // The field text of the numeric field being read, from its first byte that
  // is not a blank, up to kNumericFieldWindow bytes.
  std::array<std::uint8_t, kNumericFieldWindow> number_text_{};
  std::size_t number_size_ = 0;
};

}  // namespace ornavel
