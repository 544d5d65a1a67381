// ornavel: the chart of nuclides in a desktop window or in a picture file, and
// a check of its table.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "program/chart_records.hpp"
#include "program/check.hpp"
#include "program/command_line.hpp"
#include "program/explorer_data.hpp"
#include "program/exit_codes.hpp"
#include "program/explorer_window.hpp"
#include "program/export.hpp"
#include "program/figure_export.hpp"
#include "program/main_sequence.hpp"
#include "program/shipped_table.hpp"
#include "platform/png/png_file.hpp"
#include "platform/posix/posix_console.hpp"
#include "platform/posix/posix_descriptors.hpp"
#include "platform/posix/posix_files.hpp"
#include "platform/posix/posix_signals.hpp"
#include "platform/sdl/sdl_front_end.hpp"
#include "platform/sdl/sdl_keyboard.hpp"
#include "platform/sdl/sdl_read_wait.hpp"
#include "platform/sdl/x11_connection.hpp"
#include "screen/chart_screen.hpp"

namespace {

int show_in_window(const ornavel::RunRequest& request, const std::string& unreserved) {
  using namespace ornavel;
  int status = exit_code::kFatal;
  {
    PosixConsole console;
    if (!unreserved.empty()) {
      console.diagnostic("ornavel: cannot hold a closed standard descriptor open: " + unreserved);
    }
    if (const std::string failure = signals::install(); !failure.empty()) {
      console.diagnostic("ornavel: cannot make the signal pipe: " + failure);
    }
    try {
      // Allocated once, off the stack: its picture alone is 64,000 bytes, and
      // the stack may be as small as 64 KiB.
      auto screen = std::make_unique<ChartScreen>();
      auto records = std::make_unique<ChartRecords>(*screen);
      PngPictureFiles pictures;
      SdlFrontEnd window;
      window.set_title(plain_title(request.table));
      window.set_four_three(request.aspect);
      if (request.scale_given) window.set_factor(request.scale);
      window.use_egl_stand_in(std::string(kEglStandIn));
      window.follow_pointer(records.get());
      window.save_pictures(&pictures, &console);
      window.report_to(&console);
      ExplorerWindow explorer(*records, *screen);
      window.explore_with(&explorer, request.explore);
      std::unique_ptr<Keyboard> keyboard = make_desktop_keyboard(window, request.window_input);
      SdlReadWait read_wait(window);
      PosixFileSystem files(SysCalls::real(), &read_wait);
      Devices devices{*screen, window, *keyboard, console, files};
      status = run_chart(devices, {.table = request.table, .records = records.get()});
    } catch (const std::exception& e) {
      console.diagnostic(std::string("ornavel: ") + e.what());
    }
  }
  // The program's handlers stay to the end: a Ctrl-C in the last moments is
  // remembered like any other instead of ending the process by the signal.
  return status;
}

// The modes that open no window: `run` on the real files and console; a
// failure that escapes it is one line and `failure_status`.
template <typename Run>
int without_window(int failure_status, Run run) {
  using namespace ornavel;
  PosixConsole console;
  try {
    PosixFileSystem files;
    return run(files, console);
  } catch (const std::exception& e) {
    console.diagnostic(std::string("ornavel: ") + e.what());
    return failure_status;
  }
}

int without_window(const ornavel::RunRequest& request) {
  using namespace ornavel;
  switch (request.mode) {
    case RunRequest::Mode::kExport:
      return without_window(exit_code::kExportFailed, [&](FileSystem& files, Console& console) {
        PngPictureFiles pictures;
        if (!request.view.empty()) return run_figure_export(request, files, console, pictures);
        return run_export(request, files, console, pictures);
      });
    case RunRequest::Mode::kCheck:
      return without_window(exit_code::kCheckUnreadable, [&](FileSystem& files, Console& console) {
        return run_check(request.table, request.all, files, console);
      });
    case RunRequest::Mode::kInfo:
      return without_window(exit_code::kNotFound, [&](FileSystem& files, Console& console) {
        return run_info(request.query, request.table, files, console);
      });
    case RunRequest::Mode::kChain:
      return without_window(exit_code::kNotFound, [&](FileSystem& files, Console& console) {
        return run_chain(request.query, request.table, files, console);
      });
    case RunRequest::Mode::kWindow: break;
  }
  return exit_code::kUsage;  // the window's mode never comes here
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ornavel;
  // Before anything makes a descriptor: a closed standard input, output or
  // error keeps its number, so nothing else can take it.
  const std::string unreserved = descriptors::reserve_standard();
  // The user's character encoding, for the window system's text (typed
  // characters, input methods). Only that: the program's own numbers, texts
  // and messages never depend on the locale, and its other parts (the
  // decimal point of printf, translated system messages) stay "C".
  std::setlocale(LC_CTYPE, "");
  const CommandLine command_line = handle_command_line(argc, argv);
  if (command_line.stop_with) return *command_line.stop_with;
  if (command_line.request.mode != RunRequest::Mode::kWindow) return without_window(command_line.request);
  const int exit_code = show_in_window(command_line.request, unreserved);
  // A display connection broken in the middle of a call into SDL was left by
  // a jump, which may have left a library's lock held (Mesa's, which its exit
  // handler then waits for): the process ends without the libraries' exit
  // handlers, everything of its own already said.
  if (x11::lost()) {
    std::fflush(nullptr);
    ::_exit(exit_code);
  }
  return exit_code;
}
