#pragma once
// Where a table's fields slid out of their lines, in words: a line feed alone
// (which ends no field), or a line of more or fewer than ten fields. Record
// and field numbers count fields, so a reading that fails after such a slide
// fails far from its cause, and everything read after it is read shifted.
#include <string>
#include <vector>

#include "chart/table_position.hpp"
#include "chart/table_reader.hpp"

namespace ornavel {

struct FieldSlide {
  // From here on the fields are read out of their lines: the lone line feed,
  // or the start of the record that holds a field too many or too few.
  TablePosition at;
  std::string message;
};

// The slides `reader` saw, in the table's order (at most two): the first line
// feed alone that moved fields, and the first record that began inside a line
// unless it lies behind that line feed (which says more). A record inside a
// line is a slide only when the reading `stopped` or when it is the first
// record (the header line is not ten fields); otherwise two records on one
// line are just that.
std::vector<FieldSlide> field_slides(const TableReader& reader, bool stopped);

}  // namespace ornavel
