#pragma once
// Reading the data table: a header of ten text fields, then records of ten
// fields, into the record store. Every failure raises a numbered error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "chart/record_names.hpp"
#include "chart/record_store.hpp"
#include "chart/table_observer.hpp"
#include "chart/table_position.hpp"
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

  // For messages, places as an editor shows them (a line ends at LF, CR LF or
  // a CR alone; the header's first line is line 1; columns count bytes).
  //
  // Where the field being read or last read began: for the half-life's
  // number, worked out after the tenth field, field 6; when the table ended
  // before the field began, where it ended (after a final line end, the line
  // below the last one).
  TablePosition field_position() const;
  std::uint64_t field_line() const { return field_position().line; }
  // Where the first record that was read but not stored (the one after the
  // store's capacity) began.
  TablePosition first_record_not_stored() const;

  // The first record that began inside a line: the ten fields of the record
  // before it (or of the header) ended at a comma, or with no separator, and
  // not at a line end, so the records no longer begin lines.
  struct RecordInsideLine {
    std::int64_t record;     // 1 for the first record after the header
    TablePosition at;        // where it began
    TablePosition previous;  // where the record before it (or the header) began
    friend bool operator==(const RecordInsideLine&, const RecordInsideLine&) = default;
  };
  std::optional<RecordInsideLine> first_record_inside_a_line() const;

  // Line feeds outside quotes that followed no CR: they end no field, so
  // with LF line ends a table's lines do not end its fields.
  struct LoneLineFeeds {
    std::uint64_t count = 0;    // several in a row count once
    TablePosition first;        // where the first one is
    bool ended_table = false;   // the table ended right after the last ones
    // Whether fields came after one of them, slid out of their lines (one
    // at the very end of the table moved nothing).
    bool moved_fields() const { return count > 1 || !ended_table; }
  };
  // Those read so far; none when there were none.
  std::optional<LoneLineFeeds> lone_line_feeds() const;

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
  bool in_duration_rule_ = false;
  std::int64_t record_inside_line_ = 0;  // 0: none so far
  bool after_line_end_ = false;  // the last tenth field (or the header's) ended at a line end
};

}  // namespace ornavel
