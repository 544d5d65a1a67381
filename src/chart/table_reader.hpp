#pragma once
// Reading the data table: a header of ten text fields, then records of ten
// fields, into the record store. Every failure raises a numbered error.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chart/record_store.hpp"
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int field_ = 0;
};

}  // namespace ornavel
