#include "chart/field_reader.hpp"

#include <algorithm>
#include <cstring>

#include "runctl/error.hpp"

namespace ornavel {
namespace {

constexpr int kEnd = ByteSource::kEnd;

// The bytes with a rule of their own inside each form of field (0x1A, the
// end of the table or of the buffered bytes, is always among them).
constexpr StopBytes<4> kUnquotedStops({',', '\r', '\n', 0});
constexpr StopBytes<3> kUnquotedSkipStops({',', '\r', '\n'});  // NULs matter only in a kept value
constexpr StopBytes<5> kNumberStops({',', '\r', '\n', ' ', 0});
constexpr StopBytes<2> kQuotedStops({'"', 0});
constexpr StopBytes<1> kQuotedSkipStops({'"'});

// A value nobody reads.
struct NoValue {
  static constexpr bool kKept = false;
  bool wants() const { return false; }
  void put(Bytes) {}
};

// The value of an unquoted text field from its field text: leading tabs and
// spaces removed, trailing spaces removed (trailing tabs stay). When the text
// begins with a double quote after those blanks, the value is what follows the
// quote up to the next one, or up to the end of the field text.
template <class Value>
class UnquotedValue {
 public:
  static constexpr bool kKept = Value::kKept;
  explicit UnquotedValue(Value& value) : value_(value) {}

  bool wants() const { return phase_ != Phase::kDone && value_.wants(); }

  void put(Bytes run) {
    std::size_t i = 0;
    for (; phase_ == Phase::kLeading && i < run.size(); ++i) {
      const std::uint8_t b = run[i];
      if (b == '"') {
        phase_ = Phase::kInQuotes;
      } else if (b != ' ' && b != '\t') {
        phase_ = Phase::kPlain;
        break;
      }
    }
    run = run.subspan(i);
    if (phase_ == Phase::kPlain) {
      // Spaces count only once something follows them.
      std::size_t kept = run.size();
      while (kept > 0 && run[kept - 1] == ' ') --kept;
      if (kept == 0) {
        pending_spaces_ += run.size();
        return;
      }
      static constexpr std::uint8_t kSpace[] = {' '};
      for (; pending_spaces_ > 0 && value_.wants(); --pending_spaces_) value_.put(kSpace);
      pending_spaces_ = run.size() - kept;
      value_.put(run.first(kept));
    } else if (phase_ == Phase::kInQuotes) {
      const auto close = std::find(run.begin(), run.end(), std::uint8_t{'"'});
      value_.put(Bytes(run.begin(), close));
      if (close != run.end()) phase_ = Phase::kDone;
    }
  }

 private:
  enum class Phase { kLeading, kPlain, kInQuotes, kDone };
  Value& value_;
  Phase phase_ = Phase::kLeading;
  std::uint64_t pending_spaces_ = 0;
};

}  // namespace

TextValue::TextValue(std::size_t window) : window_limit_(std::min(window, kTextValueWindow)) {}

void TextValue::put(Bytes run) {
  for (std::size_t i = 0; length_ < 2 && i < run.size(); ++i) head_[length_++] = run[i];
  if (window_size_ < window_limit_) {
    if (window_size_ == 0) {
      while (!run.empty() && is_leading_blank(run.front())) run = run.subspan(1);
    }
    const std::size_t n = std::min(window_limit_ - window_size_, run.size());
    std::memcpy(window_.data() + window_size_, run.data(), n);
    window_size_ += n;
  }
}

void FieldReader::raise_input_past_end() { raise_error(err::kInputPastEnd); }

template <class Value>
void FieldReader::read_any_text(Value& value) {
  if (first_byte() == '"') {
    read_quoted(value);
  } else {
    bytes_.unget();
    UnquotedValue<Value> unquoted(value);
    read_unquoted(unquoted);
  }
}

// Everything up to the next double quote belongs to the field, separators and
// line ends included; NULs are dropped; the table ending first ends the field
// too.
template <class Value>
void FieldReader::read_quoted(Value& value) {
  for (;;) {
    if constexpr (Value::kKept) {
      const Bytes run = bytes_.take_until(kQuotedStops);
      if (value.wants()) value.put(run);
    } else {
      bytes_.take_until(kQuotedSkipStops);
    }
    const int b = bytes_.get();
    if (b == kEnd) return;
    if (b == '"') break;
    if (b != 0 && value.wants()) bytes_.unget();  // a byte read after the buffered ones
  }
  find_separator();
}

// An unquoted text field ends at a comma, a carriage return or the end of the
// table. Line feeds are dropped, and one carriage return right after line feeds
// is dropped instead of ending the field. NUL bytes are dropped everywhere.
template <class Value>
void FieldReader::read_unquoted(Value& value) {
  for (;;) {
    if constexpr (Value::kKept) {
      const Bytes run = bytes_.take_until(kUnquotedStops);
      if (value.wants()) value.put(run);
    } else {
      bytes_.take_until(kUnquotedSkipStops);
    }
    int b = bytes_.get();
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
        if (b == kEnd) return;
        bytes_.unget();  // judged from the top
        break;
      case 0:
        break;
      default:
        bytes_.unget();  // a byte read after the buffered ones
        break;
    }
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

void FieldReader::keep_number_bytes(Bytes run) {
  if (number_size_ == 0) {
    while (!run.empty() && is_leading_blank(run.front())) run = run.subspan(1);
  }
  const std::size_t n = std::min(kNumericFieldWindow - number_size_, run.size());
  std::memcpy(number_text_.data() + number_size_, run.data(), n);
  number_size_ += n;
}

// A numeric field is never quoted; it ends like an unquoted text field and
// also at a space; its line feeds are part of its text. Only the first bytes
// after its leading blanks are kept for the number rules, and they are judged
// once the separator has been read.
Bytes FieldReader::read_number_text() {
  number_size_ = 0;
  first_byte();
  bytes_.unget();
  for (bool first_run = true;; first_run = false) {
    const Bytes run = bytes_.take_until(kNumberStops);
    // A field of one run that a comma ends is judged where it lies: nothing
    // is read after it before it is judged.
    if (first_run && bytes_.take_if(',')) return run;
    keep_number_bytes(run);
    int b = bytes_.get();
    switch (b) {
      case kEnd:
      case ',':
        return {number_text_.data(), number_size_};
      case '\r':
        end_line_after_cr();
        return {number_text_.data(), number_size_};
      case ' ':
        find_separator();
        return {number_text_.data(), number_size_};
      case '\n': {
        static constexpr std::uint8_t kLineFeed[] = {'\n'};
        do {
          if (b == '\n') keep_number_bytes(kLineFeed);
          b = bytes_.get();
        } while (b == '\n' || b == 0);
        if (b == '\r') b = bytes_.get();
        if (b == kEnd) return {number_text_.data(), number_size_};
        bytes_.unget();  // judged from the top
        break;
      }
      case 0:
        break;
      default:
        bytes_.unget();  // a byte read after the buffered ones
        break;
    }
  }
}

}  // namespace ornavel
