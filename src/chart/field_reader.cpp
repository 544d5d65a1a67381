#include "chart/field_reader.hpp"

#include "runctl/error.hpp"

namespace ornavel {
namespace {

constexpr int kEnd = ByteSource::kEnd;

using field_stops::kNumber;
using field_stops::kQuote;
using field_stops::kQuotedValue;
using field_stops::kText;
using field_stops::kTextValue;

template <class Value>
void put_all(Value& value, const std::uint8_t* p, const std::uint8_t* end) {
  for (; p != end && value.wants(); ++p) value.put(*p);
}

// A value nobody reads.
struct NoValue {
  bool wants() const { return false; }
  void put(std::uint8_t) {}
};

// The value of an unquoted text field from its field text: leading tabs and
// spaces removed, trailing spaces removed (trailing tabs stay). When the text
// begins with a double quote after those blanks, the value is what follows the
// quote up to the next one, or up to the end of the field text.
template <class Value>
class UnquotedValue {
 public:
  explicit UnquotedValue(Value& value) : value_(value) {}

  bool wants() const { return phase_ != Phase::kDone && value_.wants(); }

  void put(std::uint8_t b) {
    switch (phase_) {
      case Phase::kLeading:
        if (b == ' ' || b == '\t') return;
        if (b == '"') {
          phase_ = Phase::kInQuotes;
          return;
        }
        phase_ = Phase::kPlain;
        [[fallthrough]];
      case Phase::kPlain:
        // Spaces count only once something follows them.
        if (b == ' ') {
          ++pending_spaces_;
          return;
        }
        for (; pending_spaces_ > 0 && value_.wants(); --pending_spaces_) value_.put(' ');
        pending_spaces_ = 0;
        value_.put(b);
        return;
      case Phase::kInQuotes:
        if (b == '"') {
          phase_ = Phase::kDone;
        } else {
          value_.put(b);
        }
        return;
      case Phase::kDone:
        return;
    }
  }

 private:
  enum class Phase { kLeading, kPlain, kInQuotes, kDone };
  Value& value_;
  Phase phase_ = Phase::kLeading;
  std::uint64_t pending_spaces_ = 0;
};

}  // namespace

// Start of a field: spaces are skipped (tabs are not; a NUL ends the skipping
// and is then dropped with the field's bytes). The table ending here is
// "Input past end of file".
int FieldReader::first_byte() {
  int b;
  do b = bytes_.get();
  while (b == ' ');
  if (b == kEnd) raise_error(err::kInputPastEnd);
  return b;
}

void FieldReader::end_line_after_cr_by_bytes() {
  const int b = bytes_.get();
  if (b != '\n' && b != kEnd) bytes_.unget();
}

void FieldReader::find_separator_by_bytes() {
  int b;
  do b = bytes_.get();
  while (b == ' ');
  if (b == ',' || b == kEnd) return;
  if (b == '\r') {
    end_line_after_cr_by_bytes();
    return;
  }
  bytes_.unget();
}

template <class Value>
void FieldReader::read_any_text(Value& value) {
  const int b = first_byte();
  if (b == '"') {
    read_quoted(value);
  } else {
    UnquotedValue<Value> unquoted(value);
    read_unquoted(b, unquoted);
  }
}

// Everything up to the next double quote belongs to the field, separators and
// line ends included; the table ending first ends the field too.
template <class Value>
void FieldReader::read_quoted(Value& value) {
  for (;;) {
    const int b = bytes_.get();
    if (b == kEnd) return;
    if (b == '"') break;
    if (b == 0) continue;
    if (value.wants()) {
      value.put(static_cast<std::uint8_t>(b));
    } else {
      bytes_.skip_to(kQuote);
    }
  }
  find_separator();
}

// An unquoted text field ends at a comma, a carriage return or the end of the
// table. Line feeds are dropped, and one carriage return right after line feeds
// is dropped instead of ending the field. NUL bytes are dropped everywhere.
template <class Value>
void FieldReader::read_unquoted(int b, Value& value) {
  for (;;) {
    switch (b) {
      case kEnd:
      case ',':
        return;
      case '\r':
        end_line_after_cr();
        return;
      case '\n':
        do b = bytes_.get();
        while (b == '\n' || b == 0);
        if (b == '\r') b = bytes_.get();
        continue;
      case 0:
        break;
      default:
        if (value.wants()) {
          value.put(static_cast<std::uint8_t>(b));
        } else {
          bytes_.skip_to(kText);
        }
        break;
    }
    b = bytes_.get();
  }
}

void FieldReader::skip_text_by_bytes() {
  NoValue none;
  read_any_text(none);
}

void FieldReader::read_text(TextValue& value) {
  value.clear();
  const std::uint8_t* p = skip_spaces(bytes_.here());
  if (*p == '"') {
    const std::uint8_t* q = find_stop(p + 1, kQuotedValue);
    if (*q == '"') {
      put_all(value, p + 1, q);
      bytes_.move_to(q + 1);
      find_separator();
      return;
    }
  } else {
    const std::uint8_t* q = find_stop(p, kTextValue);
    if (*q == ',' || *q == '\r') {
      UnquotedValue<TextValue> unquoted(value);
      put_all(unquoted, p, q);
      bytes_.move_to(q + 1);
      if (*q == '\r') end_line_after_cr();
      return;
    }
  }
  read_any_text(value);
}

// A numeric field byte by byte. It is never quoted; it ends like an unquoted
// text field and also at a space; its line feeds are part of its text. Only
// the first bytes after its leading blanks are kept for the number rules, and
// they are judged once the separator has been read.
double FieldReader::read_number_by_bytes() {
  number_size_ = 0;
  auto keep = [this](int b) {
    if (number_size_ > 0 || !is_leading_blank(static_cast<std::uint8_t>(b))) {
      number_text_[number_size_++] = static_cast<std::uint8_t>(b);
    }
  };
  int b = first_byte();
  for (;;) {
    switch (b) {
      case kEnd:
      case ',':
        return numeric_field_value({number_text_.data(), number_size_});
      case '\r':
        end_line_after_cr();
        return numeric_field_value({number_text_.data(), number_size_});
      case ' ':
        find_separator();
        return numeric_field_value({number_text_.data(), number_size_});
      case '\n':
        do {
          if (b == '\n' && number_size_ < kNumericFieldWindow) keep(b);
          b = bytes_.get();
        } while (b == '\n' || b == 0);
        if (b == '\r') b = bytes_.get();
        continue;
      case 0:
        break;
      default:
        if (number_size_ < kNumericFieldWindow) {
          keep(b);
        } else {
          bytes_.skip_to(kNumber);
        }
        break;
    }
    b = bytes_.get();
  }
}

}  // namespace ornavel
