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

  // The same as clear() and then put() for every byte of [begin, end).
  void assign(const std::uint8_t* begin, const std::uint8_t* end) {
    const auto size = static_cast<std::size_t>(end - begin);
    length_ = std::min<std::size_t>(size, 2);
    if (size > 0) head_[0] = begin[0];
    if (size > 1) head_[1] = begin[1];
    while (begin != end && is_leading_blank(*begin)) ++begin;
    window_size_ = std::min(static_cast<std::size_t>(end - begin), window_limit_);
    std::memcpy(window_.data(), begin, window_size_);
  }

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

// The 64 bytes from a point on, each marked with the kinds of stop it is, so
// that a run of fields is cut without a scan per field. Reloaded from where a
// search leaves it. Only valid while the buffered bytes stay the same.
class ByteWindow {
 public:
  // Which bytes a search stops at; 0x1A is always among them.
  enum class Stops {
    kText,         // , CR LF
    kNumberText,   // , CR LF space NUL
    kTextValue,    // , CR LF NUL
    kQuote,        // "
    kQuotedValue,  // " NUL
  };

  explicit ByteWindow(const std::uint8_t* p) { load(p); }

  // The first byte at or after `p` that is one of `S`. `p` must lie at or
  // before the 0x1A after the buffered bytes, which ends every search.
  template <Stops S>
  [[gnu::always_inline]] const std::uint8_t* find(const std::uint8_t* p) {
    for (;;) {
      const auto offset = static_cast<std::size_t>(p - base_);
      if (offset < 64) {
        if (const std::uint64_t hits = marks<S>() >> offset) return p + __builtin_ctzll(hits);
        p = base_ + 64;
      }
      load(p);
    }
  }

 private:
  template <Stops S>
  std::uint64_t marks() const {
    switch (S) {
      case Stops::kText: return separators_;
      case Stops::kNumberText: return separators_ | spaces_ | nuls_;
      case Stops::kTextValue: return separators_ | nuls_;
      case Stops::kQuote: return quotes_;
      case Stops::kQuotedValue: return quotes_ | nuls_;
    }
    return separators_;
  }

  [[gnu::always_inline]] void load(const std::uint8_t* p) {
    base_ = p;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' '), quote = _mm_set1_epi8('"'), nul = _mm_setzero_si128();
    const __m128i end = _mm_set1_epi8(static_cast<char>(kEndOfTableByte));
    std::uint64_t separators = 0, spaces = 0, quotes = 0, nuls = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i ends = _mm_cmpeq_epi8(block, end);
      const auto bits = [i](__m128i hits) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * i);
      };
      separators |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, cr)),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, lf), ends)));
      spaces |= bits(_mm_cmpeq_epi8(block, space));
      quotes |= bits(_mm_or_si128(_mm_cmpeq_epi8(block, quote), ends));
      nuls |= bits(_mm_cmpeq_epi8(block, nul));
    }
    separators_ = separators;
    spaces_ = spaces;
    quotes_ = quotes;
    nuls_ = nuls;
#else
    separators_ = spaces_ = quotes_ = nuls_ = 0;
    for (int i = 0; i < 64; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      const std::uint8_t b = p[i];
      if (b == ',' || b == '\r' || b == '\n' || b == kEndOfTableByte) separators_ |= bit;
      if (b == ' ') spaces_ |= bit;
      if (b == '"' || b == kEndOfTableByte) quotes_ |= bit;
      if (b == 0) nuls_ |= bit;
    }
#endif
  }

  const std::uint8_t* base_ = nullptr;
  std::uint64_t separators_ = 0;  // , CR LF 0x1A
  std::uint64_t spaces_ = 0;
  std::uint64_t quotes_ = 0;      // " 0x1A
  std::uint64_t nuls_ = 0;
};

// Fields of the common form read one after the other straight from the
// buffered bytes, with the position held here rather than in the byte source:
// a field within the buffered bytes, without NUL, line feed or 0x1A, ended by
// a comma or a line end (a quoted field by its quote and a comma; a numeric
// field not by a space). Each call reads its field as the field reader would
// and says true; at the first field of another form it consumes nothing, moves
// the byte source to that field's start and says false, as every later call
// does: the field reader then reads on from there. finish() moves the byte
// source after the fields read here.
class CommonFields {
 public:
  explicit CommonFields(ByteSource& bytes) : bytes_(bytes), window_(bytes.here()), p_(bytes.here()) {}

  [[gnu::always_inline]] bool skip_text() { return active_ && (take_text() || give_up()); }
  [[gnu::always_inline]] bool read_text(TextValue& value) { return active_ && (take_text(value) || give_up()); }
  [[gnu::always_inline]] bool read_integer(std::int16_t& value) {
    Bytes text;
    if (!active_ || !(take_number(text) || give_up())) return false;
    std::int16_t whole;
    value = short_whole_number(text, whole) ? whole : to_integer_field(numeric_field_value(text));
    return true;
  }
  [[gnu::always_inline]] bool read_float(float& value) {
    Bytes text;
    if (!active_ || !(take_number(text) || give_up())) return false;
    std::int16_t whole;  // exact as a float, as the number rules give it
    value = short_whole_number(text, whole) ? whole : to_float_field(numeric_field_value(text));
    return true;
  }
  void finish() {
    if (active_) bytes_.move_to(p_);
  }

 private:
  bool give_up() {
    active_ = false;
    bytes_.move_to(p_);
    return false;
  }

  [[gnu::always_inline]] bool take_text() {
    const std::uint8_t* p = skip_spaces(p_);
    if (*p == '"') {
      const std::uint8_t* q = window_.find<ByteWindow::Stops::kQuote>(p + 1);
      if (*q != '"' || q[1] != ',') return false;
      p_ = q + 2;
      return true;
    }
    return end_field(window_.find<ByteWindow::Stops::kText>(p));
  }

  [[gnu::always_inline]] bool take_text(TextValue& value) {
    const std::uint8_t* p = skip_spaces(p_);
    if (*p == '"') {
      const std::uint8_t* q = window_.find<ByteWindow::Stops::kQuotedValue>(p + 1);
      if (*q != '"' || q[1] != ',') return false;
      value.assign(p + 1, q);
      p_ = q + 2;
      return true;
    }
    const std::uint8_t* q = window_.find<ByteWindow::Stops::kTextValue>(p);
    if (!end_field(q)) return false;
    assign_unquoted(value, p, q);
    return true;
  }

  static const std::uint8_t* skip_spaces(const std::uint8_t* p) {
    while (*p == ' ') ++p;  // the 0x1A after the buffered bytes stops this
    return p;
  }

  // The field ends at `q`: a comma, or a carriage return with the line feed
  // after it, if any, is its separator.
  [[gnu::always_inline]] bool end_field(const std::uint8_t* q) {
    if (*q == ',') {
      p_ = q + 1;
      return true;
    }
    if (*q != '\r' || q[1] == kEndOfTableByte) return false;  // perhaps the end of the buffered bytes
    p_ = q[1] == '\n' ? q + 2 : q + 1;
    return true;
  }

  [[gnu::always_inline]] bool take_number(Bytes& text) {
    const std::uint8_t* p = skip_spaces(p_);
    const std::uint8_t* q = window_.find<ByteWindow::Stops::kNumberText>(p);
    if (!end_field(q)) return false;
    text = Bytes(p, q);
    return true;
  }

  // plain_whole_number for a text in the buffer, which has eight readable
  // bytes from any point: the digits taken at once, without a branch on each.
  [[gnu::always_inline]] static bool short_whole_number(Bytes text, std::int16_t& value) {
    const std::uint8_t* p = text.data();
    const bool negative = !text.empty() && *p == '-';
    const std::size_t n = text.size() - negative;
    if (n == 0 || n > 5) return false;
    std::uint64_t v;
    std::memcpy(&v, p + negative, sizeof v);
    // The n digits to the top (the last ones in memory), '0' bytes before them.
    const unsigned shift = static_cast<unsigned>(8 - n) * 8;
    v = (v << shift) | (0x3030303030303030ULL >> (64 - shift));
    if (!is_eight_digits(v)) return false;
    const auto m = static_cast<std::int32_t>(eight_digits_value(v));
    if (m > (negative ? 32768 : 32767)) return false;
    value = static_cast<std::int16_t>(negative ? -m : m);
    return true;
  }

  // The value of an unquoted text field whose text [p, q) holds no NUL or
  // line feed: without leading spaces and tabs and without trailing spaces,
  // or what follows a double quote at its start, up to the next one.
  static void assign_unquoted(TextValue& value, const std::uint8_t* p, const std::uint8_t* q) {
    while (p != q && (*p == ' ' || *p == '\t')) ++p;
    if (p != q && *p == '"') {
      const std::uint8_t* close = p + 1;
      while (close != q && *close != '"') ++close;
      value.assign(p + 1, close);
      return;
    }
    const std::uint8_t* end = q;
    while (end != p && end[-1] == ' ') --end;
    value.assign(p, end);
  }

  ByteSource& bytes_;
  ByteWindow window_;
  const std::uint8_t* p_;
  bool active_ = true;
};

}  // namespace ornavel
