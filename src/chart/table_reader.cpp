/*
 * Reads the table field by field through a FieldReader, passes numeric texts to the number rules
 * and writes the results into the record store. The header must be read first, then at_end and
 * read_record take turns. How each tenth field ended is carried over, to tell whether the next
 * record begins a line. Along the way read_fields leaves marks in the FieldReader, and the queries
 * at the end turn these into places.
 */
#include "chart/table_reader.hpp"

#include "chart/field_reader.hpp"
#include "chart/number_rules.hpp"

namespace ornavel {

struct TableReader::Impl {
  explicit Impl(InputFile& file) : fields(file) {}

  FieldReader fields;
  // Holds field 6 until the tenth field is in, so no field in between may be read into it.
  TextValue duration_text{kTextValueWindow};
  TextValue unit_text{0};
  TextHead name;
};

TableReader::TableReader(InputFile& file) : impl_(std::make_unique<Impl>(file)) {}

// Defined here because the unique_ptr can destroy Impl only where its type is complete.
TableReader::~TableReader() = default;

void TableReader::observe(TableObserver* observer) { observer_ = observer; }

template <bool kWatched>
void TableReader::begin_field(std::int64_t record, int field) {
  // Set before a byte of the field is read, so an error raised while reading it names this field.
  field_ = field;
  if constexpr (kWatched) observer_->field_begins(record, field, impl_->fields.position());
}

// A numeric field's text, shown to the observer before the number rules judge it.
template <bool kWatched>
Bytes TableReader::number_text(std::int64_t record) {
  // Relies on begin_field having set field_, which tells the observer which field the text belongs
  // to.
  const Bytes text = impl_->fields.read_number_text();
  if constexpr (kWatched) observer_->number_text(record, field_, text);
  return text;
}

void TableReader::read_header() {
  FieldReader& fields = impl_->fields;
  for (int field = 1; field <= 10; ++field) {
    if (observer_ != nullptr) {
      begin_field<true>(0, field);
    } else {
      begin_field<false>(0, field);
    }
    const std::uint64_t line_ends = fields.line_ends();
    fields.skip_text();
    // A count that grew while the tenth field was read means that it ended at a line end; an
    // unchanged one means a comma or no separator.
    if (field == 10) after_line_end_ = fields.line_ends() != line_ends;
  }
}

bool TableReader::at_end() { return impl_->fields.at_end(); }

void TableReader::read_record(RecordStore& store, std::int64_t k) {
  if (observer_ != nullptr) [[unlikely]] {
    read_fields<true>(store, k);
  } else {
    read_fields<false>(store, k);
  }
}

template <bool kWatched>
void TableReader::read_fields(RecordStore& store, std::int64_t k) {
  // Records beyond the store's capacity are read by the same rules and dropped.
  const bool kept = k >= 1 && k <= RecordStore::kCapacity;
  // Slot 0 is a placeholder for dropped records: every write below tests `kept`, so that entry
  // stays untouched.
  const auto slot = static_cast<std::size_t>(kept ? k : 0);
  FieldReader& fields = impl_->fields;

  // Cleared first, or an error in this record's fields would be placed at the duration field of
  // the record before.
  in_duration_rule_ = false;
  // A record begins a line when the one before it ended at a line end.
  const bool begins_line = after_line_end_;
  begin_field<kWatched>(k, 1);
  if (names_ != nullptr && kept) {
    fields.read_text(impl_->name);
    names_->store(slot, impl_->name.bytes());
  } else {
    fields.skip_text();
  }
  // The order matters: the old record mark moves to the previous one before this record's start
  // replaces it. Swapped, both would point at this record.
  fields.remember(FieldReader::kRecord, FieldReader::kPreviousRecord);
  fields.remember(FieldReader::kField, FieldReader::kRecord);
  // Only the first such record is kept; 0 can stand for none because records count from 1.
  if (!begins_line && record_inside_line_ == 0) {
    record_inside_line_ = k;
    fields.remember(FieldReader::kRecord, FieldReader::kRecordInsideLine);
    fields.remember(FieldReader::kPreviousRecord, FieldReader::kRecordBeforeIt);
  }
  if (k == RecordStore::kCapacity + 1) fields.remember(FieldReader::kRecord, FieldReader::kFirstRecordNotStored);
  begin_field<kWatched>(k, 2);
  const std::int16_t row = integer_field_value(number_text<kWatched>(k));
  if (kept) store.row[slot] = row;
  begin_field<kWatched>(k, 3);
  const std::int16_t column = integer_field_value(number_text<kWatched>(k));
  if (kept) store.column[slot] = column;
  for (int field = 4; field <= 5; ++field) {
    begin_field<kWatched>(k, field);
    // The value is dropped, but the conversion still runs so that a bad number stops the reading.
    float_field_value(number_text<kWatched>(k));
  }
  begin_field<kWatched>(k, 6);
  TextValue& duration_text = impl_->duration_text;
  fields.read_text(duration_text);
  // Fields 7 to 10 move the field mark on, so field 6's place is saved for errors of the duration
  // rule.
  fields.remember(FieldReader::kField, FieldReader::kDurationField);
  if constexpr (kWatched) observer_->duration_text(k, duration_text.is_dash(), duration_text.window());
  begin_field<kWatched>(k, 7);
  if (kept) {
    TextValue& unit_text = impl_->unit_text;
    fields.read_text(unit_text);
    store.unit[slot] = unit_text.unit_code();
  } else {
    fields.skip_text();
  }
  for (int field = 8; field <= 10; ++field) {
    begin_field<kWatched>(k, field);
    const std::uint64_t line_ends = fields.line_ends();
    fields.skip_text();
    if (field == 10) after_line_end_ = fields.line_ends() != line_ends;
  }

  // The duration rule, once all ten fields are in; its errors belong to field 6.
  field_ = 6;
  in_duration_rule_ = true;
  // Runs for records beyond the capacity too, so a bad duration in record 5001 stops the reading
  // just as in record 1.
  const float duration = duration_value(duration_text.is_dash(), duration_text.window());
  if (kept) store.duration[slot] = duration;
}

}  // namespace ornavel

namespace ornavel {

TablePosition TableReader::field_position() const {
  // During the duration rule the field mark already stands at field 10, so the saved mark of field
  // 6 is used.
  return impl_->fields.position_of(in_duration_rule_ ? FieldReader::kDurationField : FieldReader::kField);
}

TablePosition TableReader::first_record_not_stored() const {
  return impl_->fields.position_of(FieldReader::kFirstRecordNotStored);
}

std::optional<TableReader::RecordInsideLine> TableReader::first_record_inside_a_line() const {
  // Tested first because the two marks are set only together with this number.
  if (record_inside_line_ == 0) return std::nullopt;
  return RecordInsideLine{record_inside_line_, impl_->fields.position_of(FieldReader::kRecordInsideLine),
                          impl_->fields.position_of(FieldReader::kRecordBeforeIt)};
}

std::optional<TableReader::LoneLineFeeds> TableReader::lone_line_feeds() const {
  const FieldReader& fields = impl_->fields;
  // Asked while reading, this covers the table only so far; a later call may give a higher count.
  if (fields.lone_line_feeds() == 0) return std::nullopt;
  return LoneLineFeeds{fields.lone_line_feeds(), fields.position_of(FieldReader::kLoneLineFeed),
                       fields.lone_line_feeds_ended_table()};
}

}  // namespace ornavel
