#include "chart/field_reader.hpp"

#include "runctl/error.hpp"

namespace ornavel {
namespace {

constexpr int kEnd = ByteSource::kEnd;

// Bytes that matter while passing over an unused part of a field.
constexpr StopBytes<3> kTextStops({',', '\r', '\n'});
constexpr StopBytes<4> kNumberStops({',', '\r', '\n', ' '});
constexpr StopBytes<1> kQuoteStops({'"'});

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

// A carriage return ended the field; a line feed right after it is part of
// that line end.
void FieldReader::end_line_after_cr() {
  const int b = bytes_.get();
  if (b != '\n' && b != kEnd) bytes_.unget();
}

// After a numeric field that ended at a space, or a closing quote: further
// spaces, then a comma or a line end is the separator; any other byte begins
// the next field.
void FieldReader::find_separator() {
  int b;
  do b = bytes_.get();
  while (b == ' ');
  if (b == ',' || b == kEnd) return;
  if (b == '\r') {
    end_line_after_cr();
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
      bytes_.skip_to(kQuoteStops);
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
          bytes_.skip_to(kTextStops);
        }
        break;
    }
    b = bytes_.get();
  }
}

void FieldReader::skip_text() {
  NoValue none;
  read_any_text(none);
}

void FieldReader::read_text(TextValue& value) {
  value.clear();
  read_any_text(value);
}

// A numeric field is never quoted. It ends like an unquoted text field and also
// at a space; its line feeds are part of its text. Only the first bytes after
// its leading blanks are kept for the number rules.
double FieldReader::read_number() {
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
          bytes_.skip_to(kNumberStops);
        }
        break;
    }
    b = bytes_.get();
  }
}

}  // namespace ornavel
