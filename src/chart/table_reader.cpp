#include "chart/table_reader.hpp"

#include "chart/field_reader.hpp"
#include "chart/number_rules.hpp"

namespace ornavel {

struct TableReader::Impl {
  explicit Impl(InputFile& file) : fields(file) {}

  FieldReader fields;
  TextValue duration_text{kTextValueWindow};
  TextValue unit_text{0};
};

TableReader::TableReader(InputFile& file) : impl_(std::make_unique<Impl>(file)) {}

TableReader::~TableReader() = default;

void TableReader::read_header() {
  FieldReader& fields = impl_->fields;
  for (field_ = 1; field_ <= 9; ++field_) fields.skip_text();
  const std::uint64_t line_ends = fields.line_ends();
  fields.skip_text();
  after_line_end_ = fields.line_ends() != line_ends;
}

bool TableReader::at_end() { return impl_->fields.at_end(); }

void TableReader::read_record(RecordStore& store, std::int64_t k) {
  // Records beyond the store's capacity are read by the same rules and dropped.
  const bool kept = k >= 1 && k <= RecordStore::kCapacity;
  const auto slot = static_cast<std::size_t>(kept ? k : 0);
  FieldReader& fields = impl_->fields;

  in_duration_rule_ = false;
  // A record begins a line when the one before it ended at a line end.
  const bool begins_line = after_line_end_;
  field_ = 1;
  fields.skip_text();
  fields.remember(FieldReader::kRecord, FieldReader::kPreviousRecord);
  fields.remember(FieldReader::kField, FieldReader::kRecord);
  if (!begins_line && record_inside_line_ == 0) {
    record_inside_line_ = k;
    fields.remember(FieldReader::kRecord, FieldReader::kRecordInsideLine);
    fields.remember(FieldReader::kPreviousRecord, FieldReader::kRecordBeforeIt);
  }
  if (k == RecordStore::kCapacity + 1) fields.remember(FieldReader::kRecord, FieldReader::kFirstRecordNotStored);
  field_ = 2;
  const std::int16_t row = fields.read_integer();
  if (kept) store.row[slot] = row;
  field_ = 3;
  const std::int16_t column = fields.read_integer();
  if (kept) store.column[slot] = column;
  for (field_ = 4; field_ <= 5; ++field_) fields.read_float();
  field_ = 6;
  TextValue& duration_text = impl_->duration_text;
  fields.read_text(duration_text);
  fields.remember(FieldReader::kField, FieldReader::kDurationField);
  field_ = 7;
  if (kept) {
    TextValue& unit_text = impl_->unit_text;
    fields.read_text(unit_text);
    store.unit[slot] = unit_text.unit_code();
  } else {
    fields.skip_text();
  }
  for (field_ = 8; field_ <= 9; ++field_) fields.skip_text();
  const std::uint64_t line_ends = fields.line_ends();
  fields.skip_text();
  after_line_end_ = fields.line_ends() != line_ends;

  // The duration rule, once all ten fields are in; its errors belong to field 6.
  field_ = 6;
  in_duration_rule_ = true;
  const float duration = duration_value(duration_text.is_dash(), duration_text.window());
  if (kept) store.duration[slot] = duration;
}

}  // namespace ornavel

namespace ornavel {

std::uint64_t TableReader::field_line() const {
  return impl_->fields.line_of(in_duration_rule_ ? FieldReader::kDurationField : FieldReader::kField);
}

std::uint64_t TableReader::first_record_not_stored_line() const {
  return impl_->fields.line_of(FieldReader::kFirstRecordNotStored);
}

std::optional<TableReader::RecordInsideLine> TableReader::first_record_inside_a_line() const {
  if (record_inside_line_ == 0) return std::nullopt;
  return RecordInsideLine{record_inside_line_, impl_->fields.line_of(FieldReader::kRecordInsideLine),
                          impl_->fields.line_of(FieldReader::kRecordBeforeIt)};
}

std::optional<std::uint64_t> TableReader::first_lone_line_feed() const {
  if (!impl_->fields.saw_lone_line_feed()) return std::nullopt;
  return impl_->fields.line_of(FieldReader::kLoneLineFeed);
}

}  // namespace ornavel
