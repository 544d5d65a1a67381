/*
 * Turns one reading of a data table into findings, sorted by place, about where the chart's result
 * departs from the table's text. check_table runs the reader with a CheckObserver attached. While
 * a record is read, the reader hands over field places and raw texts; afterwards record_read
 * judges the stored values against the unit table and the picture. A field's place must be noted
 * before a finding about it is added, since add looks it up by field number. A raised error ends
 * the loop and goes to stopped; report then merges in the slides and moves the findings out, so it
 * is called once, last.
 */
#include "chart/table_check.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "chart/colour_rule.hpp"
#include "chart/field_slide.hpp"
#include "chart/number_rules.hpp"
#include "chart/number_syntax.hpp"
#include "chart/number_text.hpp"
#include "chart/record_store.hpp"
#include "chart/table_observer.hpp"
#include "chart/table_reader.hpp"
#include "devices/frame.hpp"
#include "runctl/trap.hpp"

namespace ornavel {
namespace {

// Counts bytes of the field, not of the message: a control byte counts as one but prints as four
// characters.
constexpr std::size_t kShownBytes = 40;

// A field's text in a message: in single quotes, control bytes as \xNN,
// long texts cut (between characters) with "...".
std::string quoted(Bytes text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t shown = text.size();
  if (shown > kShownBytes) {
    // If bytes 39 and 40 (from 0) form one character, text[40] is a continuation byte, so the cut
    // steps back to 39 and drops the character whole.
    shown = kShownBytes;
    while (shown > 0 && (text[shown] & 0xC0) == 0x80) --shown;  // not inside a UTF-8 character
  }
  std::string out = "'";
  for (std::size_t i = 0; i < shown; ++i) {
    const std::uint8_t b = text[i];
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  if (shown < text.size()) out += "...";
  return out + "'";
}

// A unit code's two bytes exactly: every byte outside printable ASCII as \xNN.
std::string quoted(UnitCode code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "'";
  for (std::uint8_t b : code) {
    // Stricter than for a field's text: two bytes may hold only part of a UTF-8 character, so 0x7F
    // and above are escaped too.
    if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out + "'";
}

// True for an empty rest as well, so a number that fills its window gives no finding.
bool all_blank(Bytes rest) {
  return std::all_of(rest.begin(), rest.end(),
                     [](std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; });
}

const char* field_name(int field) {
  switch (field) {
    case 2: return "row";
    case 3: return "column";
    default: return "field";
  }
}

// The places in fields_ are overwritten as the next record is read, so record_read must be called
// for each record before that. The reader is held by reference and must outlive this object.
class CheckObserver final : public TableObserver {
 public:
  explicit CheckObserver(const TableReader& reader) : reader_(reader), ln10_(ln10_constant()) {}

  void field_begins(std::int64_t record, int field, TablePosition at) override {
    // Must come before record_ and field_ change: a line feed seen by now lay in the field just
    // finished, not in the one beginning.
    note_line_feed();
    TablePosition& place = (record == 0 ? header_ : fields_)[field];
    place = at;
    record_ = record;
    field_ = field;
  }

  void number_text(std::int64_t record, int field, Bytes text) override {
    const Bytes window = numeric_field_window(text);
    try {
      const WrittenNumber number = parse_number(window);
      // Fields 4 and 5 without a number give no finding; only a row or column does, as its 0
      // places the record.
      if (number.form == WrittenNumber::Form::kNone) {
        if (field == 2 || field == 3) {
          add(record, field,
              window.empty() ? std::string("the ") + field_name(field) + " is empty: read as 0"
                             : std::string("the ") + field_name(field) + " " + quoted(text) +
                                   " holds no number: read as 0");
        }
        return;
      }
      if (all_blank(window.subspan(number.end))) return;
      const double value = value_of_number(window);
      // The message shows the value after the field's own conversion, integer for 2 and 3 and
      // float for 4 and 5, not the number as written.
      const std::string read_as = field <= 3 ? std::to_string(to_integer_field(value))
                                             : shortest_text(to_float_field(value));
      add(record, field, quoted(text) + " is read as " + read_as + ": the bytes after the number are ignored");
    } catch (const RaisedError&) {
      // The reader raises the same error right after; it is reported as what stops the reading.
    }
  }

  void duration_text(std::int64_t record, bool is_dash, Bytes window) override {
    // Copied because the window is valid only during this call, while record_read quotes it after
    // the tenth field; done before the dash returns.
    duration_text_.assign(window.begin(), window.end());
    if (is_dash) return;
    try {
      const WrittenNumber number = parse_number(window);
      if (number.form == WrittenNumber::Form::kNone || all_blank(window.subspan(number.end))) return;
      const float value = to_float_field(value_of_number(window));
      add(record, 6, quoted(window) + " is read as " + shortest_text(value) + ": the bytes after the number are ignored");
    } catch (const RaisedError&) {
      // Raised by the reader once the record's fields are in.
    }
  }

  // Record k has been read whole into `store`.
  void record_read(std::int64_t k, const RecordStore& store) {
    // Record 5001 alone adds the finding, so 6000 records give one and not 1000. The return also
    // keeps k from indexing past the store's end.
    if (k > RecordStore::kCapacity) {
      if (k == RecordStore::kCapacity + 1) {
        add(k, 1, "records from " + std::to_string(k) + " on are read but not drawn: the chart holds " +
                      std::to_string(RecordStore::kCapacity));
      }
      return;
    }
    const auto slot = static_cast<std::size_t>(k);
    const int row = store.row[slot], column = store.column[slot];
    // Folded for the lookup only; the message quotes the code as it was read.
    const UnitCode folded = fold_unit_code(store.unit[slot]);
    const UnitKind kind = unit_kind(folded);
    if (kind == UnitKind::kNotInTable) {
      add(k, 7, "the unit code " + quoted(store.unit[slot]) + " is not in the unit table: drawn black");
    }
    const float duration = store.duration[slot];
    // Written as a negation so that a NaN is caught too, which `duration <= 0` would let through.
    if (kind == UnitKind::kTime && !(duration > 0.0f)) {
      RunControl control;
      control.arm(TrapState::kNextStep);
      const int colour = static_cast<int>(colour_rule(duration, folded, ln10_, control, {}));
      add(k, 6, quoted(Bytes(duration_text_)) + " is read as " + shortest_text(duration) +
                    ", which has no logarithm: drawn " + (colour == 0 ? std::string("black") : "in grey " + std::to_string(colour)));
    }
    const std::string where = "row " + std::to_string(row) + ", column " + std::to_string(column);
    // Leaving here keeps the pixel index below within its arrays. The message spells the limits
    // out, so it must change together with FrameView's size.
    if (row < 0 || row >= FrameView::kHeight || column < 0 || column >= FrameView::kWidth) {
      ++off_picture_;
      add(k, 2, where + " is off the picture (rows 0 to 199, columns 0 to 319): not drawn");
      return;
    }
    ++drawn_;
    const std::size_t pixel = static_cast<std::size_t>(row) * FrameView::kWidth + static_cast<std::size_t>(column);
    // 0 can mean "no record yet" because records count from 1. The owner is the latest record, so
    // a third one on a pixel names the second.
    if (pixel_owner_[pixel] != 0) {
      add(k, 2, where + " is also the pixel of record " + std::to_string(pixel_owner_[pixel]) +
                    ", which this one is drawn over");
    }
    pixel_owner_[pixel] = static_cast<std::uint16_t>(k);
    ++pixel_records_[pixel];
  }

  void stopped(std::int64_t record, int field, ErrorNumber error) {
    // Clamped for the lookup only, to stay among places 1 to 10; the finding keeps the field
    // number as given.
    const TablePosition& place = (record == 0 ? header_ : fields_)[std::clamp(field, 1, 10)];
    stop_ = CheckFinding{place, record, field, std::string(error_message(error))};
    stop_error_ = error;
  }

  CheckReport report(std::int64_t records) {
    // A line feed in the last field read has no later field_begins to note it.
    note_line_feed();
    const std::vector<FieldSlide> slides = field_slides(reader_, stop_.has_value());
    // First among the findings at its place: it explains them.
    for (auto slide = slides.rbegin(); slide != slides.rend(); ++slide) {
      // Going from last to first, each put at the front, leaves the slides in their own order
      // ahead of the rest; the stable sort keeps that order at equal places.
      findings_.insert(findings_.begin(), CheckFinding{slide->at, 0, 0, slide->message});
    }
    // A line feed alone that moved no field (at the table's very end) is no
    // slide, but still not what the table means.
    const auto lone = reader_.lone_line_feeds();
    if (lone && !lone->moved_fields()) {
      findings_.push_back({lone->first, line_feed_record_, line_feed_field_,
                           "a line feed without a carriage return is no line end: the table needs CR LF line ends"});
    }
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.at < b.at; });
    CheckReport report;
    if (!slides.empty()) {
      for (CheckFinding& f : findings_) {
        // Slides carry field 0 and are never marked as following one.
        f.follows_slide = f.field != 0 && f.at >= slides.front().at;
        report.following_slide += f.follows_slide;
      }
    }
    report.findings = std::move(findings_);
    report.stop = stop_;
    report.stop_error = stop_error_;
    report.records = records;
    // After a stop these counts stay 0, even if records were counted before the error.
    if (!stop_) {
      report.drawn = drawn_;
      report.off_picture = off_picture_;
      // Counts records, not pixels: a pixel with three records adds 3, one with a single record
      // adds 0.
      for (std::uint16_t n : pixel_records_) report.sharing += n > 1 ? n : 0;
    }
    return report;
  }

 private:
  void add(std::int64_t record, int field, std::string message) {
    findings_.push_back({(record == 0 ? header_ : fields_)[field], record, field, std::move(message)});
  }

  // The first line feed that ends no field lies in the field begun last.
  void note_line_feed() {
    // Only the first call that finds a line feed records anything; later ones would name a later
    // field.
    if (line_feed_noted_ || !reader_.lone_line_feeds()) return;
    line_feed_noted_ = true;
    line_feed_record_ = record_;
    line_feed_field_ = field_;
  }

  const TableReader& reader_;
  const float ln10_;
  std::array<TablePosition, 11> header_{};  // by field number
  std::array<TablePosition, 11> fields_{};  // of the record being read
  std::int64_t record_ = 0;
  int field_ = 0;
  std::vector<std::uint8_t> duration_text_;
  bool line_feed_noted_ = false;  // and where the first one was:
  std::int64_t line_feed_record_ = 0;
  int line_feed_field_ = 0;
  std::vector<CheckFinding> findings_;
  std::optional<CheckFinding> stop_;
  ErrorNumber stop_error_ = 0;
  std::int64_t drawn_ = 0;
  std::int64_t off_picture_ = 0;
  // By pixel, the number of the record drawn there last; 16 bits suffice for 5000.
  std::vector<std::uint16_t> pixel_owner_ = std::vector<std::uint16_t>(FrameView::kWidth * FrameView::kHeight);
  std::vector<std::uint16_t> pixel_records_ = std::vector<std::uint16_t>(FrameView::kWidth * FrameView::kHeight);
};

}  // namespace

CheckReport check_table(InputFile& file) {
  // Declared before the observer, which refers to it, and observed before the header is read so
  // that header_ gets its places.
  TableReader reader(file);
  CheckObserver observer(reader);
  reader.observe(&observer);
  // About 50 KB of arrays, kept off the stack.
  auto store = std::make_unique<RecordStore>();
  // The chart's own reading loop (program/main_sequence.cpp, steps 9 to 11).
  std::int64_t count = 0;
  try {
    reader.read_header();
    while (!reader.at_end()) {
      // Raised before the reading, so an error names the record it interrupted; while it is still
      // 0, an error belongs to the header.
      count += 1;
      reader.read_record(*store, count);
      observer.record_read(count, *store);
    }
  } catch (const RaisedError& e) {
    observer.stopped(count, reader.field_number(), e.number());
  }
  return observer.report(count);
}

}  // namespace ornavel
