/*
 * Runs the chart from opening the display to the exit prompt as numbered steps under a RunControl,
 * with a different trap armed for the reading and for the plotting. The table is read into the
 * record store and plotted if the reading succeeded; the prompt follows in either case. Early
 * endings travel as exceptions to run(), which writes the closing text and hands over to
 * shut_down. An attached ChartRecords is told where the reading stopped, or how each record was
 * coloured and that the drawing is done.
 */
#include "program/main_sequence.hpp"

#include <memory>
#include <optional>
#include <string>

#include "chart/colour_rule.hpp"
#include "chart/colouring.hpp"
#include "chart/field_slide.hpp"
#include "chart/record_store.hpp"
#include "chart/shown_text.hpp"
#include "chart/table_reader.hpp"
#include "program/chart_records.hpp"
#include "program/sequence_steps.hpp"
#include "program/shipped_table.hpp"
#include "program/shutdown.hpp"
#include "runctl/fatal_report.hpp"
#include "runctl/whole_number.hpp"
#include "screen/answer_line.hpp"

namespace ornavel {
namespace {

using namespace sequence;

// Serves a single run: run() first, then outcome() for its result. It keeps references to the
// caller's devices and table choice, so both must outlive it.
class MainSequence {
 public:
  MainSequence(Devices& devices, const RunOptions& options)
      : d_(devices), table_(options.table), table_name_(options.table.shown_name()), records_(options.records),
        colouring_(options.colouring != nullptr ? *options.colouring : grey_ramp()),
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
      // A quit counts as a normal end: no text is written, and shut_down gets the same EndKind as
      // after an answered prompt.
      return shut_down(d_, control_, out_, EndKind::kNormal);
    }
  }

 private:
  // Runs `body` under a StepId, which is how a failure is located afterwards:
  // report_reading_failure gets the id back from last_trapped_at() and words its message by the
  // step number.
  template <class F>
  bool step(std::uint16_t number, std::uint16_t item, F&& body, std::uint16_t label = kLabelNone) {
    return control_.run(StepId{label, number, item}, std::forward<F>(body));
  }

  // The set-up, under no trap.
  void set_up() {
    step(kOpenDisplay, 0, [&] {
      if (!d_.display.open()) {
        // The display's own reason, if it has one, goes out before the error is raised, since the
        // fatal report knows only the error code.
        const std::string why = d_.display.failure();
        if (!why.empty()) d_.console.diagnostic("ornavel: cannot open a display: " + why);
        raise_error(err::kIllegalFunctionCall);
      }
      d_.screen.enter_chart_mode();
    });
    step(kPalette, 0, [&] {
      const Colouring::Ramp ramp = colouring_.ramp();
      // The counter is a member shared with plot(), which sets it to 1 again before its own loop.
      for (loop_counter_ = ramp.first; loop_counter_ <= ramp.last; loop_counter_ += 1) {
        d_.screen.set_palette_entry(to_int16(loop_counter_), to_int32(colouring_.ramp_value(loop_counter_)));
      }
    });
    step(kMarkerColour, 0, [&] {
      const Colouring::Entry marker = colouring_.marker();
      d_.screen.set_palette_entry(marker.index, marker.value);
    });
    step(kTextColour, 0, [&] { d_.screen.set_text_colour(63); });
    step(kLn10, 0, [&] { ln10_ = ln10_constant(); });
    step(kTitle, 0, [&] {
      // Rows count from 1 and kTitleBlock from 0, so row 4 takes entry 3.
      for (std::int16_t row = 1; row <= 4; ++row) {
        d_.screen.place_cursor(row, 10);
        d_.screen.write_text_line(kTitleBlock[row - 1]);
      }
    });
    d_.display.present(d_.screen.frame());
  }

  // The reading, under the exit-prompt trap. False when the trap was taken.
  bool read_table() {
    control_.arm(TrapState::kExitPrompt);
    try {
      step(kOpenTable, 0, [&] {
        file_ = table_.path.empty() ? d_.files.open_for_reading(kTableName)
                                    : d_.files.open_path_for_reading(table_.path);
        reader_.emplace(*file_);
        if (records_ != nullptr) reader_->keep_names(&records_->names());
      });
      step(kCountReset, 0, [&] { record_count_ = 0; });
      step(kHeader, 0, [&] { reader_->read_header(); });
      step(kRecords, 0, [&] {
        while (!reader_->at_end()) {
          // Counted before the read, so that a failure in the third record is reported as record
          // 3. The count also runs on past the store's capacity, which the warning below and
          // plot() rely on.
          record_count_ += 1;
          reader_->read_record(*store_, record_count_);
        }
      });
    } catch (const ExitPromptJump&) {
      // The report has to come first: it fills first_failure_, which read_stopped then passes on.
      report_reading_failure();
      if (records_ != nullptr) records_->read_stopped(*store_, record_count_, first_failure_);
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

  // The plotting, under the next-step trap.
  void plot() {
    control_.arm(TrapState::kNextStep);
    step(kPlotLimit, 0, [&] {
      // Capped, because the reading may have counted more records than the store keeps.
      loop_limit_ = static_cast<float>(std::min<std::int64_t>(record_count_, RecordStore::kCapacity));
    });
    loop_counter_ = 1;
    while (loop_counter_ <= loop_limit_) {
      const auto k = static_cast<std::size_t>(loop_counter_);
      // Fresh for each record, so a step whose body does not finish leaves 0 here and not the
      // previous record's value.
      float row = 0, column = 0, duration = 0;
      UnitCode folded{};
      step(kPlotRecord, kItemRow, [&] { row = store_->row[k]; });
      step(kPlotRecord, kItemColumn, [&] { column = store_->column[k]; });
      step(kPlotRecord, kItemDuration, [&] { duration = store_->duration[k]; });
      step(kPlotRecord, kItemUnit, [&] { folded = fold_unit_code(store_->unit[k]); });
      colour_index_ =
          colouring_.colour_of(duration, folded, ln10_, control_, StepId{kLabelNone, kPlotRecord, kItemColour});
      step(kPlotRecord, kItemPlot, [&] { d_.screen.plot_point(column, row, to_int16(colour_index_)); }, kLabelPlot);
      if (records_ != nullptr) records_->plotted(k, static_cast<std::uint8_t>(colour_index_));
      step(kPlotRecord, kItemNext, [&] { loop_counter_ += 1; }, kLabelPlot);
    }
    // An exception that leaves the loop early skips this call, so drawn() is reached only after a
    // full pass.
    if (records_ != nullptr) records_->drawn(*store_, record_count_);
    d_.display.present(d_.screen.frame());
  }

  // The exit prompt; the end follows.
  void exit_prompt() {
    step(kPrompt, kItemPromptCursor, [&] { d_.screen.place_cursor(21, 1); }, kLabelExit);
    step(kPrompt, kItemPromptAnswer, [&] { answer_ = read_answer_line(d_.screen, d_.keyboard); }, kLabelExit);
  }

  // One line of a reading's failure; the first is kept for the explorer.
  void failure(const std::string& line) {
    // Warnings that follow the reason do not replace it.
    if (first_failure_.empty()) first_failure_ = line;
    d_.console.diagnostic(line);
  }

  // The reason on standard error, and its first line in the display too.
  void report_reading_failure() {
    const StepId trapped = control_.last_trapped_at();
    std::string reason;
    // The pointer to the shipped chart is given only when the default table is missing; a missing
    // file that was named gets the ordinary error line.
    if (trapped.step == kOpenTable && table_.path.empty() && control_.last_trapped() == err::kFileNotFound) {
      reason = no_table_here();
    } else if (trapped.step != kHeader && trapped.step != kRecords) {
      reason = "ornavel: " + table_name_ + ": " + std::string(error_message(control_.last_trapped()));
    } else {
      const std::string field = ", field " + std::to_string(reader_->field_number()) + ": ";
      reason = at(reader_->field_position(), "error") +
               (trapped.step == kHeader ? "header" : "record " + std::to_string(record_count_)) + field +
               std::string(error_message(control_.last_trapped()));
    }
    failure(reason);
    d_.display.tell_reason(reason);
    // When opening failed, the reader may not exist, so it must not be asked for slides.
    if (trapped.step != kHeader && trapped.step != kRecords) return;
    // The failure itself may be far from its cause when the fields had slid
    // out of their lines: say where that began.
    for (const FieldSlide& slide : field_slides(*reader_, true)) {
      failure(at(slide.at, "warning") + slide.message);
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
  const Colouring& colouring_;
  ConsoleEcho out_;
  RunControl control_;
  std::unique_ptr<RecordStore> store_;  // allocated once, before the first step
  std::unique_ptr<InputFile> file_;
  // Built on *file_ and declared after it, so it is destroyed first.
  std::optional<TableReader> reader_;
  float loop_counter_ = 0;
  float loop_limit_ = 0;
  std::int64_t record_count_ = 0;
  bool table_read_ = false;
  float ln10_ = 0;
  float colour_index_ = 0;
  std::string answer_;
  std::string first_failure_;
};

}  // namespace

std::string TableChoice::shown_name() const {
  return path.empty() ? std::string(kTableName) : printable(path);
}

int run_chart(Devices& devices, const RunOptions& options) {
  MainSequence sequence(devices, options);
  const int exit_code = sequence.run();
  // Taken after run() has returned, so it is also filled in after a fatal report or a break, with
  // the count reached by then.
  if (options.outcome != nullptr) *options.outcome = sequence.outcome();
  return exit_code;
}

}  // namespace ornavel
