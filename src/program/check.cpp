/*
 * Runs the table through check_table and prints its findings, then a closing summary line.
 * run_check opens the file, closes all files once the report is in hand, and gathers the output in
 * one string that it writes in pieces. A failed open and an error that stops the reading both
 * return kUnreadable; otherwise the findings decide between kFindings and kClean.
 */
#include "program/check.hpp"

#include <memory>
#include <string>

#include "chart/table_check.hpp"

namespace ornavel {
namespace {

constexpr int kClean = 0;
constexpr int kFindings = 1;
constexpr int kUnreadable = 2;

std::string plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "FILE:LINE:COLUMN: warning: record N, field F: message": what still draws,
// but not as the table seems to say, is a warning; what stops the reading
// (so that the chart draws no record) an error.
std::string line_of(const std::string& name, const CheckFinding& f, const char* severity) {
  std::string line = name + ":" + std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + ": " + severity + ": ";
  // Field 0 leaves out the record and field part altogether. Record 0 reads as the header, so
  // record 0, field 2 gives "header, field 2: ".
  if (f.field != 0) {
    line += f.record == 0 ? std::string("header") : "record " + std::to_string(f.record);
    line += ", field " + std::to_string(f.field) + ": ";
  }
  return line + f.message;
}

}  // namespace

int run_check(const TableChoice& table, bool all, FileSystem& files, Console& console) {
  const std::string name = table.shown_name();
  std::unique_ptr<InputFile> file;
  try {
    file = table.path.empty() ? files.open_for_reading(kTableName) : files.open_path_for_reading(table.path);
  } catch (const RaisedError& e) {
    console.write(name + ": " + std::string(error_message(e.number())) + "\n");
    console.write(name + ": the table cannot be read, so the chart draws no record\n");
    files.close_all();
    return kUnreadable;
  }
  const CheckReport report = check_table(*file);
  files.close_all();

  std::string text;
  bool first_slide = true;
  for (const CheckFinding& f : report.findings) {
    if (f.follows_slide && !all) continue;
    text += line_of(name, f, "warning");
    // The first listed finding with field 0 carries the number of those that follow from it;
    // first_slide keeps later ones from repeating it.
    if (f.field == 0 && first_slide) {
      first_slide = false;
      if (report.following_slide > 0) {
        text += "; " + plural(report.following_slide, "later finding follows", "later findings follow") + " from it";
      }
    }
    text += "\n";
    if (text.size() >= 64 * 1024) {  // a table of many findings, in pieces
      console.write(text);
      text.clear();
    }
  }
  // Counts the hidden findings too: with 5 findings and following_slide at 3, the summary without
  // --all says "5 findings, 3 of them not listed".
  const auto n = static_cast<std::int64_t>(report.findings.size());
  const std::string findings = n == 0 ? std::string("no findings") : plural(n, "finding", "findings");
  const std::string not_listed =
      report.following_slide > 0 && !all
          ? ", " + std::to_string(report.following_slide) + " of them not listed (--check --all lists them)"
          : std::string();
  if (report.stop) {
    text += line_of(name, *report.stop, "error") + "\n";
    text += name + ": the reading stops in " +
            (report.stop->record == 0 ? std::string("the header") : "record " + std::to_string(report.stop->record)) +
            ", so the chart draws no record; " + findings + " before it" + not_listed + "\n";
  } else {
    text += name + ": " + plural(report.records, "record", "records") + " read, " +
            std::to_string(report.drawn) + " drawn, " + std::to_string(report.off_picture) + " off the picture, " +
            std::to_string(report.sharing) + " sharing a pixel; " + findings + not_listed + "\n";
  }
  console.write(text);
  // A stop outranks the findings: it returns 2 even when none were listed before it.
  if (report.stop) return kUnreadable;
  return report.findings.empty() ? kClean : kFindings;
}

}  // namespace ornavel
