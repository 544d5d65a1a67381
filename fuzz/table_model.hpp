#pragma once
// A second reader of the data table, written straight from the table's rules
// and kept simple rather than fast: the whole table in memory, one byte at a
// time, every field's text collected whole. The fuzz target compares the
// program's reader with it. Numbers go through the program's own number rules,
// which are checked separately; this model is about fields and records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chart/number_rules.hpp"
#include "chart/record_store.hpp"
#include "runctl/error.hpp"

namespace ornavel::model {

class TableModel {
 public:
  // `bytes`: the whole file; a 0x1A ends the table.
  explicit TableModel(const std::string& bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}

  struct Result {
    std::int64_t count = 0;
    ErrorNumber error = 0;
    int field = 0;
  };

  // The reading sequence: the header, then records while the table has bytes.
  Result read(RecordStore& store) {
    Result r;
    try {
      for (r.field = 1; r.field <= 10; ++r.field) text_field();
      r.field = 10;
      while (pos_ < bytes_.size()) {
        ++r.count;
        const bool kept = r.count <= RecordStore::kCapacity;
        const auto k = static_cast<std::size_t>(kept ? r.count : 0);
        r.field = 1;
        text_field();
        r.field = 2;
        const std::int16_t row = to_integer_field(value_of_numeric_field(as_bytes(numeric_field())));
        if (kept) store.row[k] = row;
        r.field = 3;
        const std::int16_t column = to_integer_field(value_of_numeric_field(as_bytes(numeric_field())));
        if (kept) store.column[k] = column;
        for (r.field = 4; r.field <= 5; ++r.field) to_float_field(value_of_numeric_field(as_bytes(numeric_field())));
        r.field = 6;
        const std::string duration = text_field();
        r.field = 7;
        const std::string unit = text_field();
        if (kept) store.unit[k] = {byte_or_space(unit, 0), byte_or_space(unit, 1)};
        for (r.field = 8; r.field <= 10; ++r.field) text_field();
        r.field = 6;  // the duration rule, once all ten fields are in, counts for field 6
        const float d = duration == "-" ? 0.0f : to_float_field(value_of_duration_text(duration));
        if (kept) store.duration[k] = d;
      }
      r.field = 0;  // only an error names a field
    } catch (const RaisedError& e) {
      r.error = e.number();
    }
    return r;
  }

 private:
  static constexpr int kEnd = -1;

  int get() { return pos_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[pos_++]) : kEnd; }
  void unget() { --pos_; }

  static std::uint8_t byte_or_space(const std::string& s, std::size_t i) {
    return i < s.size() ? static_cast<std::uint8_t>(s[i]) : std::uint8_t{' '};
  }

  // Spaces are skipped; the table ending before the first other byte is an error.
  int first_byte() {
    int b;
    do b = get();
    while (b == ' ');
    if (b == kEnd) raise_error(err::kInputPastEnd);
    return b;
  }

  // After a closing quote or a space that ended a numeric field.
  void separator_after() {
    int b;
    do b = get();
    while (b == ' ');
    if (b == ',' || b == kEnd) return;
    if (b == '\r') {
      line_feed_after_cr();
      return;
    }
    unget();
  }
  void line_feed_after_cr() {
    const int b = get();
    if (b != '\n' && b != kEnd) unget();
  }

  // The text of an unquoted field from its first byte. A numeric field also
  // ends at a space and keeps its line feeds.
  std::string unquoted(int b, bool numeric) {
    std::string text;
    for (;;) {
      if (b == kEnd || b == ',') return text;
      if (b == '\r') {
        line_feed_after_cr();
        return text;
      }
      if (numeric && b == ' ') {
        separator_after();
        return text;
      }
      if (b == '\n') {
        // Line feeds (and NULs among them) stay inside the field; one carriage
        // return right after them is dropped instead of ending it.
        while (b == '\n' || b == 0) {
          if (b == '\n' && numeric) text += '\n';
          b = get();
        }
        if (b == '\r') b = get();
        continue;  // b is the next byte to judge
      }
      if (b != 0) text += static_cast<char>(b);
      b = get();
    }
  }

  std::string numeric_field() { return unquoted(first_byte(), true); }

  // A text field's value.
  std::string text_field() {
    const int b = first_byte();
    if (b == '"') {
      std::string value;
      for (int c = get(); c != '"'; c = get()) {
        if (c == kEnd) return value;
        if (c != 0) value += static_cast<char>(c);
      }
      separator_after();
      return value;
    }
    const std::string text = unquoted(b, false);
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    if (text[start] == '"') {
      const std::size_t close = text.find('"', start + 1);
      return text.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    return text.substr(start, text.find_last_not_of(' ') + 1 - start);
  }

  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace ornavel::model
