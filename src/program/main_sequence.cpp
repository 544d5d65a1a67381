#include "program/main_sequence.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "chart/colour_rule.hpp"
#include "chart/field_slide.hpp"
#include "chart/record_store.hpp"
#include "chart/table_reader.hpp"
#include "program/chart_records.hpp"
#include "program/shipped_table.hpp"
#include "program/printable.hpp"
#include "program/shutdown.hpp"
#include "runctl/fatal_report.hpp"
#include "runctl/whole_number.hpp"
#include "screen/answer_line.hpp"

namespace ornavel {
namespace {

constexpr std::uint16_t kLabelPlot = 100;
constexpr std::uint16_t kLabelExit = 200;

std::int32_t to_int32(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) raise_error(err::kOverflow);
  return static_cast<std::int32_t>(rounded);
}

class MainSequence {
 public:
  MainSequence(Devices& devices, const TableChoice& table, ChartRecords* records)
      : d_(devices), table_(table), table_name_(table.shown_name()), records_(records),
        out_(devices.console, devices.screen, devices.display),
        store_(std::make_unique<RecordStore>()) {}

  ChartOutcome outcome() const { return {table_read_, record_count_}; }

  int run() {
    try {
      set_up();
      table_read_ = read_table();
      if (table_read_) plot();
      exit_prompt();
      return shut_down(d_, control_, out_, EndKind::kNormal);
    } catch (const FatalError& error) {
      out_.write(fatal_report(error));
      return shut_down(d_, control_, out_, EndKind::kFatal);
    } catch (const BreakRequest&) {
      out_.write("*Break*");
      return shut_down(d_, control_, out_, EndKind::kBreak);
    } catch (const QuitRequest&) {
      return shut_down(d_, control_, out_, EndKind::kNormal);
    }
  }

 private:
  template <class F>
  bool step(std::uint16_t number, std::uint16_t item, F&& body, std::uint16_t label = 0) {
    return control_.run(StepId{label, number, item}, std::forward<F>(body));
  }

  // Steps 1 to 6, under no trap.
  void set_up() {
    step(1, 0, [&] {
      if (!d_.display.open()) {
        const std::string why = d_.display.failure();
        if (!why.empty()) d_.console.diagnostic("ornavel: cannot open a display: " + why);
        raise_error(err::kIllegalFunctionCall);
      }
      d_.screen.enter_chart_mode();
    });
    step(2, 0, [&] {
      for (loop_counter_ = 1; loop_counter_ <= 63; loop_counter_ += 1) {
        d_.screen.set_palette_entry(to_int16(loop_counter_),
                                    to_int32(static_cast<double>(loop_counter_) * 65793.0));
      }
    });
    step(3, 0, [&] { d_.screen.set_palette_entry(255, 63); });
    step(4, 0, [&] { d_.screen.set_text_colour(63); });
    step(5, 0, [&] { ln10_ = ln10_constant(); });
    step(6, 0, [&] {
      for (std::int16_t row = 1; row <= 4; ++row) {
        d_.screen.place_cursor(row, 10);
        d_.screen.write_text_line(kTitleBlock[row - 1]);
      }
    });
    d_.display.present(d_.screen.frame());
  }

  // Steps 7 to 11, under the exit-prompt trap. False when the trap was taken.
  bool read_table() {
    control_.arm(TrapState::kExitPrompt);
    try {
      step(8, 0, [&] {
        file_ = table_.path.empty() ? d_.files.open_for_reading(kTableName)
                                    : d_.files.open_path_for_reading(table_.path);
        reader_.emplace(*file_);
        if (records_ != nullptr) reader_->keep_names(&records_->names());
      });
      step(9, 0, [&] { record_count_ = 0; });
      step(10, 0, [&] { reader_->read_header(); });
      step(11, 0, [&] {
        while (!reader_->at_end()) {
          record_count_ += 1;
          reader_->read_record(*store_, record_count_);
        }
      });
    } catch (const ExitPromptJump&) {
      report_reading_failure();
      return false;
    }
    for (const FieldSlide& slide : field_slides(*reader_, false)) {
      d_.console.diagnostic(at(slide.at, "warning") + slide.message);
    }
    if (record_count_ > RecordStore::kCapacity) {
      d_.console.diagnostic(at(reader_->first_record_not_stored(), "warning") + std::to_string(record_count_) +
                            " records; only the first " + std::to_string(RecordStore::kCapacity) +
                            " are drawn, not those from this line on");
    }
    return true;
  }

  // Steps 12 to 14, under the next-step trap.
  void plot() {
    control_.arm(TrapState::kNextStep);
    step(13, 0, [&] {
      loop_limit_ = static_cast<float>(std::min<std::int64_t>(record_count_, RecordStore::kCapacity));
    });
    loop_counter_ = 1;
    while (loop_counter_ <= loop_limit_) {
      const auto k = static_cast<std::size_t>(loop_counter_);
      float row = 0, column = 0, duration = 0;
      UnitCode folded{};
      step(14, 1, [&] { row = store_->row[k]; });
      step(14, 2, [&] { column = store_->column[k]; });
      step(14, 3, [&] { duration = store_->duration[k]; });
      step(14, 4, [&] { folded = fold_unit_code(store_->unit[k]); });
      colour_index_ = colour_rule(duration, folded, ln10_, control_, StepId{0, 14, 5});
      step(14, 6, [&] { d_.screen.plot_point(column, row, to_int16(colour_index_)); }, kLabelPlot);
      if (records_ != nullptr) records_->plotted(k, static_cast<std::uint8_t>(colour_index_));
      step(14, 7, [&] { loop_counter_ += 1; }, kLabelPlot);
    }
    if (records_ != nullptr) records_->drawn(*store_, record_count_);
    d_.display.present(d_.screen.frame());
  }

  // Steps 15 and 16.
  void exit_prompt() {
    step(15, 1, [&] { d_.screen.place_cursor(21, 1); }, kLabelExit);
    step(15, 2, [&] { answer_ = read_answer_line(d_.screen, d_.keyboard); }, kLabelExit);
  }

  // The reason on standard error, and its first line in the display too.
  void report_reading_failure() {
    const StepId trapped = control_.last_trapped_at();
    std::string reason;
    if (trapped.step == 8 && table_.path.empty() && control_.last_trapped() == err::kFileNotFound) {
      reason = no_table_here();
    } else if (trapped.step != 10 && trapped.step != 11) {
      reason = "ornavel: " + table_name_ + ": " + std::string(error_message(control_.last_trapped()));
    } else {
      const std::string field = ", field " + std::to_string(reader_->field_number()) + ": ";
      reason = at(reader_->field_position(), "error") +
               (trapped.step == 10 ? "header" : "record " + std::to_string(record_count_)) + field +
               std::string(error_message(control_.last_trapped()));
    }
    d_.console.diagnostic(reason);
    d_.display.tell_reason(reason);
    if (trapped.step != 10 && trapped.step != 11) return;
    // The failure itself may be far from its cause when the fields had slid
    // out of their lines: say where that began.
    for (const FieldSlide& slide : field_slides(*reader_, true)) {
      d_.console.diagnostic(at(slide.at, "warning") + slide.message);
    }
  }

  // "<table>:<line>:<column>: error: " (or warning), the form editors and
  // build tools jump to.
  std::string at(TablePosition place, const char* severity) const {
    return table_name_ + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + severity +
           ": ";
  }

  // Where the program looked, and how to see the table that comes with it.
  std::string no_table_here() const {
    const std::string directory = d_.files.current_directory();
    return "ornavel: no " + std::string(kTableName) + " in " +
           (directory.empty() ? std::string("the current directory") : printable(directory)) +
           "; the shipped chart: ornavel " + std::string(kShippedTable);
  }

  Devices& d_;
  const TableChoice& table_;
  const std::string table_name_;
  ChartRecords* records_;
  ConsoleEcho out_;
  RunControl control_;
  std::unique_ptr<RecordStore> store_;  // allocated once, before the first step
  std::unique_ptr<InputFile> file_;
  std::optional<TableReader> reader_;
  float loop_counter_ = 0;
  float loop_limit_ = 0;
  std::int64_t record_count_ = 0;
  bool table_read_ = false;
  float ln10_ = 0;
  float colour_index_ = 0;
  std::string answer_;
};

}  // namespace

std::string TableChoice::shown_name() const {
  return path.empty() ? std::string(kTableName) : printable(path);
}

int run_chart(Devices& devices, const TableChoice& table, ChartOutcome* outcome, ChartRecords* records) {
  MainSequence sequence(devices, table, records);
  const int exit_code = sequence.run();
  if (outcome != nullptr) *outcome = sequence.outcome();
  return exit_code;
}

}  // namespace ornavel
