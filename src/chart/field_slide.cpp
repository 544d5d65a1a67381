/*
 * Words what the table reader recorded about fields leaving their lines. The lone line feed is
 * taken first, because it decides whether the first record inside a line still adds anything; the
 * messages are then put in table order.
 */
#include "chart/field_slide.hpp"

#include <algorithm>

namespace ornavel {

std::vector<FieldSlide> field_slides(const TableReader& reader, bool stopped) {
  std::vector<FieldSlide> slides;
  const auto lone = reader.lone_line_feeds();
  const bool slid = lone && lone->moved_fields();
  if (slid) {
    slides.push_back({lone->first,
                      "line " + std::to_string(lone->first.line) +
                          " ends with LF alone, which ends no field; the table needs CR LF line ends (" +
                          std::to_string(lone->count) + (lone->count == 1 ? " such line feed)" : " such line feeds)")});
  }
  const auto inside = reader.first_record_inside_a_line();
  // From a lone line feed on every record begins inside a line: that says
  // nothing more.
  if (!inside || (!stopped && inside->record != 1) || (slid && inside->at >= lone->first)) return slides;
  const std::string before = inside->record == 1 ? "the header" : "record " + std::to_string(inside->record - 1);
  const std::string record = "record " + std::to_string(inside->record);
  const std::string line = std::to_string(inside->at.line);
  // The record before began in this same line, so the line had fields left over; otherwise the
  // lines from its start up to this one gave too few.
  if (inside->previous.line == inside->at.line) {
    slides.push_back({inside->previous,
                      record + " began inside line " + line + ", after the ten fields of " + before +
                          ": the line holds more than ten fields"});
  } else {
    const std::string first = std::to_string(inside->previous.line);
    const std::string short_lines =
        inside->at.line == inside->previous.line + 1
            ? "line " + first + " holds"
            : "lines " + first + " to " + std::to_string(inside->at.line - 1) + " hold together";
    slides.push_back({inside->previous,
                      before + " began in line " + first + " and ended inside line " + line + ", where " + record +
                          " began: " + short_lines + " fewer than ten fields"});
  }
  // When both slides are present, the record's lies before the line feed but was added after it.
  std::stable_sort(slides.begin(), slides.end(), [](const FieldSlide& a, const FieldSlide& b) { return a.at < b.at; });
  return slides;
}

}  // namespace ornavel
