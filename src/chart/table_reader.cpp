#include "chart/table_reader.hpp"

#include "chart/byte_source.hpp"
#include "chart/field_reader.hpp"
#include "chart/number_rules.hpp"

namespace ornavel {

struct TableReader::Impl {
  explicit Impl(InputFile& file) : bytes(file), fields(bytes) {}

  ByteSource bytes;
  FieldReader fields;
  TextValue duration_text{kTextValueWindow};
  TextValue unit_text{0};
};

TableReader::TableReader(InputFile& file) : impl_(std::make_unique<Impl>(file)) {}

TableReader::~TableReader() = default;

void TableReader::read_header() {
  for (field_ = 1; field_ <= 10; ++field_) impl_->fields.skip_text();
  field_ = 10;
}

bool TableReader::at_end() {
  if (impl_->bytes.get() == ByteSource::kEnd) return true;
  impl_->bytes.unget();
  return false;
}

void TableReader::read_record(RecordStore& store, std::int64_t k) {
  // Records beyond the store's capacity are read by the same rules and dropped.
  const bool kept = k >= 1 && k <= RecordStore::kCapacity;
  const auto slot = static_cast<std::size_t>(kept ? k : 0);
  FieldReader& fields = impl_->fields;

  // Fields of the common form straight from the buffer; from the first one
  // that is not, the field reader takes over, from that field's start.
  CommonFields common(impl_->bytes);
  field_ = 1;
  if (!common.skip_text()) fields.skip_text();
  field_ = 2;
  std::int16_t row;
  if (!common.read_integer(row)) row = fields.read_integer();
  if (kept) store.row[slot] = row;
  field_ = 3;
  std::int16_t column;
  if (!common.read_integer(column)) column = fields.read_integer();
  if (kept) store.column[slot] = column;
  for (field_ = 4; field_ <= 5; ++field_) {
    float unused;
    if (!common.read_float(unused)) fields.read_float();
  }
  field_ = 6;
  TextValue& duration_text = impl_->duration_text;
  if (!common.read_text(duration_text)) fields.read_text(duration_text);
  field_ = 7;
  if (kept) {
    TextValue& unit_text = impl_->unit_text;
    if (!common.read_text(unit_text)) fields.read_text(unit_text);
    store.unit[slot] = unit_text.unit_code();
  } else if (!common.skip_text()) {
    fields.skip_text();
  }
  for (field_ = 8; field_ <= 10; ++field_) {
    if (!common.skip_text()) fields.skip_text();
  }
  common.finish();

  // The duration rule, once all ten fields are in; its errors belong to field 6.
  field_ = 6;
  const float duration =
      duration_text.is_dash() ? 0.0f : to_float_field(numeric_value_of_text(duration_text.window()));
  if (kept) store.duration[slot] = duration;
}

}  // namespace ornavel
