/*
 * Puts a record into words for the panel, the title and the copied text. The small helpers format
 * single values; shown_half_life and colour_reason build phrases from them, and selection_title
 * and panel_text assemble those phrases. The functions here only read the table and keep no state,
 * so the same record gives the same text each time. Records that share a cell come from the
 * table's lookup by row and column, whose last entry is taken as the one the old picture shows.
 */
#include "explorer/panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/colour_rule.hpp"
#include "chart/number_text.hpp"
#include "explorer/elements.hpp"

namespace ornavel::explorer {
namespace {

// The shipped table's names for its ten fields.
constexpr std::string_view kFieldNames[10] = {"nuclide", "row",  "column",      "z",           "n",
                                              "half_life", "unit", "decay_modes", "spin_parity", "discovered"};

// The old picture's size: a record elsewhere got a colour but no pixel.
constexpr int kPictureWidth = 320, kPictureHeight = 200;

// A unit code as read: its trailing space dropped, bytes outside printable
// ASCII as '?'.
std::string shown_unit(const UnitCode& code) {
  std::string text;
  for (std::uint8_t b : code) text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string general(double value, int digits = 6) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::string power_of_ten(double exponent) {
  char text[40];
  std::snprintf(text, sizeof text, "10^%.2f s", exponent);
  return text;
}

std::string colour_name(std::uint8_t colour) {
  if (colour == 0) return "black 0";
  if (colour == 255) return "red 255";
  return "grey " + std::to_string(colour);
}

}  // namespace

// The two flags are tested before the duration, so a number stored with a stable or unknown record
// does not appear here. An empty unit leaves no trailing blank after the number.
std::string shown_half_life(const Record& record) {
  if (record.stable) return "stable";
  if (record.unknown_half_life) return "unknown";
  const std::string unit = shown_unit(record.unit);
  return shortest_text(record.duration) + (unit.empty() ? "" : " " + unit);
}

// The cases go from the most to the least general: not drawn, then the special units, then a
// duration without a logarithm, and last the range of a grey step. The range is worked back from
// the colour the record got, not from its duration, so the text explains the stored colour.
std::string colour_reason(const Table& table, const Record& record) {
  if (!record.drawn) {
    return "not drawn: the reading stopped at " +
           (table.reading().begun <= 0 ? std::string("the header") : "record " + std::to_string(table.reading().begun)) +
           " before anything was drawn";
  }
  std::string text = colour_name(record.colour) + ": ";
  // The unit is folded before it is classified, while the message for an unknown code prints the
  // code as read.
  const UnitKind kind = unit_kind(fold_unit_code(record.unit));
  if (kind == UnitKind::kStable) {
    text += "stable (unit st), the brightest grey";
  } else if (kind == UnitKind::kUnknown) {
    text += "unknown half-life (unit un), the marker red";
  } else if (kind == UnitKind::kNotInTable) {
    text += "'" + shown_unit(record.unit) + "' is no unit the chart knows, so black";
  } else if (!(record.duration > 0)) {
    text += "a duration of zero or less has no logarithm; the grey comes from the steps after it";
  } else {
    // Grey c holds the half-lives whose decimal logarithm l has floor((6 l + 60) / 4) = c.
    const int c = record.colour;
    // Solving the floor for l gives (4c - 60) / 6 up to (4c - 56) / 6. Grey 15 thus runs from
    // 10^0.00 to 10^0.67 s. The two ends are open: black holds everything below 10^-9.33 s, and 63
    // everything from 10^32.00 s up.
    if (c == 0) {
      text += "half-lives below " + power_of_ten(-56.0 / 6);
    } else if (c >= 63) {
      text += "half-lives from " + power_of_ten((4.0 * 63 - 60) / 6) + " up";
    } else {
      text += "half-lives from " + power_of_ten((4.0 * c - 60) / 6) + " up to " + power_of_ten((4.0 * c - 56) / 6);
    }
    text += " (one grey step per factor 10^(2/3), 1 s at grey 15)";
  }
  // Valid columns are 0 to 319 and rows 0 to 199. This note is added to whatever reason came
  // before it, since such a record still has a colour.
  if (record.column < 0 || record.column >= kPictureWidth || record.row < 0 || record.row >= kPictureHeight) {
    text += "; outside the old picture, so no pixel shows it";
  }
  return text;
}

std::string selection_title(const Table& table, std::size_t id) {
  static constexpr std::string_view kDash = " \xe2\x80\x94 ";  // an em dash between spaces
  const Record& r = table[id];
  std::string text = "Ornavel" + std::string(kDash) + (r.name.empty() ? "record " + std::to_string(r.number) : r.name) +
                     ": " + shown_half_life(r) + ", " + (r.drawn ? colour_name(r.colour) : "not drawn");
  const std::vector<std::size_t> here = table.at(r.row, r.column);
  // The position of the record in its cell's list is the number of records before it. The third of
  // three reads "(+2 more)", while the first gets no such note even though others follow it.
  const auto before = static_cast<std::size_t>(std::find(here.begin(), here.end(), id) - here.begin());
  if (before > 0) text += " (+" + std::to_string(before) + " more)";
  return text + std::string(kDash) + "row " + std::to_string(r.row) + ", column " + std::to_string(r.column);
}

std::string panel_text(const Table& table, std::size_t id) {
  const Record& r = table[id];
  std::string text = (r.name.empty() ? "record " + std::to_string(r.number) : r.name) + ": record " +
                     std::to_string(r.number) + ", row " + std::to_string(r.row) + ", column " +
                     std::to_string(r.column) + "\n";
  // The order must match kFieldNames, because one index picks both the label and the value in the
  // loop below.
  const std::string values[10] = {r.name,  std::to_string(r.row), std::to_string(r.column), r.z_text, r.n_text,
                                  shortest_text(r.duration), shown_unit(r.unit), r.modes, r.spin, r.year};
  for (int f = 0; f < 10; ++f) {
    // A label takes 2 + 1 + 12 + 1 = 16 characters, as the longest field name has 11, so the
    // values line up and the buffer has room. A name longer than 12 would push its value out of
    // line.
    char label[32];
    std::snprintf(label, sizeof label, "%2d %-12s ", f + 1, std::string(kFieldNames[f]).c_str());
    text += label + values[f] + "\n";
  }
  text += "half-life: " + shown_half_life(r);
  if (r.seconds) text += " = " + general(*r.seconds) + " s";
  text += "\n";
  // The line needs both numbers, a table whose axes are nuclides and a known element; otherwise it
  // is left out whole. Z 92 with N 146 gives A 238.
  if (r.z && r.n && table.axes().nuclides) {
    if (const auto e = element(*r.z)) {
      text += "nuclide: Z " + std::to_string(*r.z) + " (" + std::string(e->name) + "), N " + std::to_string(*r.n) +
              ", A " + std::to_string(*r.z + *r.n) + "\n";
    }
  }
  text += "old picture: " + colour_reason(table, r) + "\n";

  const DecayModes& d = r.decay;
  text += "decay:";
  if (d.branches.empty()) text += r.stable ? " none (stable)" : " none read";
  for (std::size_t i = 0; i < d.branches.size(); ++i) {
    text += (i == 0 ? " " : ", ") + shown_branch(d.branches[i]);
    // A single branch is not marked, since there is nothing to compare it with.
    if (d.largest == i && d.branches.size() > 1) text += " (the largest)";
  }
  if (d.abundance) text += "; abundance " + general(*d.abundance) + "%";
  if (!d.half_life_marks.empty()) text += "; half-life marked " + d.half_life_marks;
  for (const std::string& unread : d.unread) text += "; not read: " + unread;
  text += "\n";

  std::string others;
  const std::vector<std::size_t> here = table.at(r.row, r.column);
  for (std::size_t other : here) {
    // The list for the cell includes the selected record itself, which is skipped.
    if (other == id) continue;
    const Record& o = table[other];
    others += (others.empty() ? "" : ", ") + (o.name.empty() ? std::string("record") : o.name) + " (record " +
              std::to_string(o.number) + ")";
  }
  if (others.empty()) {
    text += "on its pixel: no other record\n";
  } else {
    // Reached only when another record was found in the cell, so the list is not empty and back()
    // is valid.
    const Record& shown = table[here.back()];
    text += "on its pixel also: " + others + "; the old picture shows record " + std::to_string(shown.number) + "\n";
  }
  if (const std::string missing = table.missing_text(); !missing.empty()) text += missing + "\n";
  return text;
}

}  // namespace ornavel::explorer
