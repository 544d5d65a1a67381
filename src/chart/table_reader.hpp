#pragma once
// Reading the data table: a header of ten text fields, then records of ten
// fields, into the record store. Every failure raises a numbered error.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chart/record_names.hpp"
#include "chart/record_store.hpp"
#include "chart/table_observer.hpp"
#include "devices/files.hpp"

namespace ornavel {

class TableReader {
 public:
  explicit TableReader(InputFile& file);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Ten text fields, discarded.
  void read_header();
  // True when no byte is left before the table's end (end of file or 0x1A).
  // Consumes nothing.
  bool at_end();
  // Reads the next ten fields as record k. Values are stored into `store` as
  // each field is read, but only for 1 <= k <= RecordStore::kCapacity; a record
  // beyond the capacity is read and checked by the same rules and not stored.
  void read_record(RecordStore& store, std::int64_t k);

  // The field (1..10) being read or last read, for diagnostics.
  int field_number() const { return field_; }

  // Shows the reading to `observer` from here on (null: to nobody). What is
  // read, stored and raised stays the same.
  void observe(TableObserver* observer);
  // Keeps the first field of every stored record in `names` from here on
  // (null: nowhere). What is read, stored and raised stays the same.
  void keep_names(RecordNames* names) { names_ = names; }

 private:
  // The reading of a record, with or without an observer to tell: two
  // copies, so that the plain one tests for none.
  template <bool kWatched>
  void read_fields(RecordStore& store, std::int64_t k);
  // Field `field` of record `record` begins (0: the header).
  template <bool kWatched>
  void begin_field(std::int64_t record, int field);
  template <bool kWatched>
  Bytes number_text(std::int64_t record);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  TableObserver* observer_ = nullptr;
  RecordNames* names_ = nullptr;
  int field_ = 0;
};

}  // namespace ornavel
