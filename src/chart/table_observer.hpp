#pragma once
// What a table check sees of the reading, without changing it: where each
// field begins and the texts the number rules are given. The reader calls
// these only when it has an observer.
#include <cstdint>

#include "chart/bytes.hpp"
#include "chart/table_position.hpp"

namespace ornavel {

class TableObserver {
 public:
  virtual ~TableObserver() = default;
  // Field `field` (1..10) of record `record` (0: the header) begins at `at`,
  // spaces before it included.
  virtual void field_begins(std::int64_t record, int field, TablePosition at) = 0;
  // The text of numeric field `field` (2..5), as the number rules are given
  // it; valid only during the call.
  virtual void number_text(std::int64_t record, int field, Bytes text) = 0;
  // Field 6: whether it is the dash, and the start of its value that the
  // number rules look at; valid only during the call.
  virtual void duration_text(std::int64_t record, bool is_dash, Bytes window) = 0;
};

}  // namespace ornavel
