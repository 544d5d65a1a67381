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

// Takes the run of plain bytes at the position into `value`. A value nobody
// keeps needs no stop at a NUL, so its run is cut at fewer bytes.
template <class Value, class KeptStops, class SkipStops>
void take_run(ByteSource& bytes, Value& value, const KeptStops& kept, const SkipStops& skipped) {
  if constexpr (Value::kKept) {
    const Bytes run = bytes.take_until(kept);
    if (value.wants()) value.put(run);
  } else {
    bytes.take_until(skipped);
  }
}

// After a line feed inside an unquoted field: the line feeds that follow it
// (and NULs among them) go the same way, and one carriage return right after
// them is dropped instead of ending the field. `on_line_feed` sees each line
// feed. False when the table ended there.
template <class OnLineFeed>
bool pass_line_feeds(ByteSource& bytes, OnLineFeed on_line_feed) {
  int b = '\n';
  do {
    if (b == '\n') on_line_feed();
    b = bytes.get();
  } while (b == '\n' || b == 0);
  if (b == '\r') b = bytes.get();
  if (b == kEnd) return false;
  bytes.unget();  // judged from the top
  return true;
}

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
    take_run(bytes_, value, kQuotedStops, kQuotedSkipStops);
    const int b = bytes_.get();
    if (b == kEnd) return;
    if (b == '"') break;
    if (b != 0 && value.wants()) bytes_.unget();  // a byte read after the buffered ones
  }
  find_separator();
}

template <class OnLineFeed>
bool FieldReader::ends_unquoted_field(bool numeric, OnLineFeed on_line_feed) {
  switch (bytes_.get()) {
    case kEnd:
    case ',':
      return true;
    case '\r':
      end_line_after_cr();
      return true;
    case '\n': {
      if (lone_line_feeds_++ == 0) bytes_.mark_last(kLoneLineFeed);
      const bool more = pass_line_feeds(bytes_, on_line_feed);
      if (!more) lone_line_feeds_ended_table_ = true;
      return !more;
    }
    case 0:
      return false;
    case ' ':
      if (numeric) {
        find_separator();
        return true;
      }
      [[fallthrough]];
    default:
      bytes_.unget();  // a byte read after the buffered ones
      return false;
  }
}

// An unquoted text field ends at a comma, a carriage return or the end of the
// table. Line feeds are dropped, and one carriage return right after line feeds
// is dropped instead of ending the field. NUL bytes are dropped everywhere.
template <class Value>
void FieldReader::read_unquoted(Value& value) {
  for (;;) {
    take_run(bytes_, value, kUnquotedStops, kUnquotedSkipStops);
    if (ends_unquoted_field(false, [] {})) return;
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

void FieldReader::read_text(TextHead& value) {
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
    static constexpr std::uint8_t kLineFeed[] = {'\n'};
    if (ends_unquoted_field(true, [&] { keep_number_bytes(kLineFeed); })) {
      return {number_text_.data(), number_size_};
    }
  }
}

}  // namespace ornavel
