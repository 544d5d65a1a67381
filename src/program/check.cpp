#include "program/check.hpp"

#include <memory>
#include <string>

#include "chart/table_check.hpp"
#include "program/exit_codes.hpp"

namespace ornavel {
namespace {

using exit_code::kCheckClean;
using exit_code::kCheckFindings;
using exit_code::kCheckUnreadable;

std::string plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string line_of(const std::string& name, const CheckFinding& f) {
  std::string line = name + ":" + std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + ": ";
  line += f.record == 0 ? std::string("header") : "record " + std::to_string(f.record);
  return line + ", field " + std::to_string(f.field) + ": " + f.message + "\n";
}

}  // namespace

int run_check(const TableChoice& table, FileSystem& files, Console& console) {
  const std::string name = table.shown_name();
  std::unique_ptr<InputFile> file;
  try {
    file = table.path.empty() ? files.open_for_reading(kTableName) : files.open_path_for_reading(table.path);
  } catch (const RaisedError& e) {
    console.write(name + ": " + std::string(error_message(e.number())) + "\n");
    console.write(name + ": the table cannot be read, so the chart draws no record\n");
    files.close_all();
    return kCheckUnreadable;
  }
  const CheckReport report = check_table(*file);
  files.close_all();

  std::string text;
  for (const CheckFinding& f : report.findings) {
    text += line_of(name, f);
    if (text.size() >= 64 * 1024) {  // a table of many findings, in pieces
      console.write(text);
      text.clear();
    }
  }
  if (report.stop) {
    text += line_of(name, *report.stop);
    text += name + ": the reading stops in " +
            (report.stop->record == 0 ? std::string("the header") : "record " + std::to_string(report.stop->record)) +
            ", so the chart draws no record; " +
            (report.findings.empty() ? std::string("no findings")
                                     : plural(static_cast<std::int64_t>(report.findings.size()), "finding", "findings")) +
            " before it\n";
  } else {
    text += name + ": " + plural(report.records, "record", "records") + " read, " +
            std::to_string(report.drawn) + " drawn, " + std::to_string(report.off_picture) + " off the picture, " +
            std::to_string(report.sharing) + " sharing a pixel; " +
            (report.findings.empty() ? std::string("no findings")
                                     : plural(static_cast<std::int64_t>(report.findings.size()), "finding", "findings")) +
            "\n";
  }
  console.write(text);
  if (report.stop) return kCheckUnreadable;
  return report.findings.empty() ? kCheckClean : kCheckFindings;
}

}  // namespace ornavel
