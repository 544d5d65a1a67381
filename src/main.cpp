// ornavel: the chart of nuclides in a desktop window.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "program/main_sequence.hpp"
#include "program/command_line.hpp"
#include "platform/posix_console.hpp"
#include "platform/posix_descriptors.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_signals.hpp"
#include "platform/sdl_display.hpp"
#include "platform/sdl_keyboard.hpp"
#include "platform/sdl_read_wait.hpp"
#include "screen/chart_screen.hpp"

int main(int argc, char** argv) {
  using namespace ornavel;
  // Before anything makes a descriptor: a closed standard input, output or
  // error keeps its number, so nothing else can take it.
  const std::string unreserved = descriptors::reserve_standard();
  if (std::optional<int> done = handle_command_line(argc, argv)) return *done;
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
      SdlDisplay display;
      std::unique_ptr<Keyboard> keyboard = make_desktop_keyboard(display);
      SdlReadWait read_wait(display);
      PosixFileSystem files(SysCalls::real(), &read_wait);
      Devices devices{*screen, display, *keyboard, console, files};
      exit_code = run_chart(devices);
    } catch (const std::exception& e) {
      console.diagnostic(std::string("ornavel: ") + e.what());
    }
  }
  signals::restore();
  return exit_code;
}
