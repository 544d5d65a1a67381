/*
 * Runs the chart on a headless display and writes what stood on the screen at the exit prompt to a
 * PNG file. The keyboard's callback copies pixels and palette into a snapshot during the run.
 * Afterwards the outcome, the exit status and the prompt flag are checked, and only then is the
 * file written, so a run that fails leaves an existing picture alone.
 */
#include "program/export.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "chart/shown_text.hpp"
#include "program/exit_codes.hpp"
#include "program/headless.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {
namespace {

// The picture as the prompt found it; the screen itself is cleared when the
// run ends.
struct Snapshot {
  std::array<std::uint8_t, FrameView::kWidth * FrameView::kHeight> pixels{};
  std::array<Rgb6, 256> palette{};
  std::uint64_t changes = 1;
  // The view points into this object, which must outlive it.
  FrameView frame() const { return {pixels.data(), palette.data(), &changes}; }
};

}  // namespace

int run_export(const RunRequest& request, FileSystem& files, Console& console, PictureFiles& pictures) {
  // Both are larger than a small stack should hold.
  auto screen = std::make_unique<ChartScreen>();
  auto snapshot = std::make_unique<Snapshot>();
  HeadlessDisplay display;
  PromptKeyboard keyboard([&] {
    std::copy(screen->pixels(), screen->pixels() + snapshot->pixels.size(), snapshot->pixels.begin());
    snapshot->palette = screen->palette();
  });
  Devices devices{*screen, display, keyboard, console, files};
  ChartOutcome outcome;
  const int status = run_chart(devices, {.table = request.table, .outcome = &outcome});

  const std::string name = "ornavel: " + printable(request.picture) + ": ";
  // Tested first: after a failed reading the run still goes on to the prompt, so the checks below
  // could let a chart without records through.
  if (!outcome.table_read) return exit_code::kExportFailed;  // the reading said why
  if (status != exit_code::kOk || !keyboard.reached_prompt()) {
    console.diagnostic(name + "the chart did not reach the prompt");
    return exit_code::kExportFailed;
  }
  std::string failure;
  if (!pictures.write_png(request.picture, snapshot->frame(), request.scale, PictureFiles::Existing::kReplace,
                          failure)) {
    console.diagnostic(name + failure);
    return exit_code::kExportFailed;
  }
  return 0;
}

}  // namespace ornavel
