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
#include "program/export.hpp"
#include "program/main_sequence.hpp"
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
  int exit_code = 255;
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
      window.follow_pointer(records.get());
      window.save_pictures(&pictures, &console);
      std::unique_ptr<Keyboard> keyboard = make_desktop_keyboard(window);
      SdlReadWait read_wait(window);
      PosixFileSystem files(SysCalls::real(), &read_wait);
      Devices devices{*screen, window, *keyboard, console, files};
      exit_code = run_chart(devices, request.table, nullptr, records.get());
    } catch (const std::exception& e) {
      console.diagnostic(std::string("ornavel: ") + e.what());
    }
  }
  // The program's handlers stay to the end: a Ctrl-C in the last moments is
  // remembered like any other instead of ending the process by the signal.
  return exit_code;
}

int write_picture(const ornavel::RunRequest& request) {
  using namespace ornavel;
  PosixConsole console;
  try {
    PosixFileSystem files;
    PngPictureFiles pictures;
    return run_export(request, files, console, pictures);
  } catch (const std::exception& e) {
    console.diagnostic(std::string("ornavel: ") + e.what());
    return 1;
  }
}

int check(const ornavel::RunRequest& request) {
  using namespace ornavel;
  PosixConsole console;
  try {
    PosixFileSystem files;
    return run_check(request.table, request.all, files, console);
  } catch (const std::exception& e) {
    console.diagnostic(std::string("ornavel: ") + e.what());
    return 2;
  }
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
  switch (command_line.request.mode) {
    case RunRequest::Mode::kExport: return write_picture(command_line.request);
    case RunRequest::Mode::kCheck: return check(command_line.request);
    case RunRequest::Mode::kWindow: break;
  }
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
