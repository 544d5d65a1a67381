// ornavel: the chart of nuclides in a desktop window.
#include <exception>
#include <memory>
#include <optional>

#include "program/main_sequence.hpp"
#include "program/command_line.hpp"
#include "platform/posix_console.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_signals.hpp"
#include "platform/sdl_front_end.hpp"
#include "platform/sdl_keyboard.hpp"
#include "screen/chart_screen.hpp"

int main(int argc, char** argv) {
  using namespace ornavel;
  if (std::optional<int> done = handle_command_line(argc, argv)) return *done;
  signals::install();
  int exit_code = 255;
  {
    PosixConsole console;
    try {
      ChartScreen screen;
      SdlFrontEnd window;
      std::unique_ptr<Keyboard> keyboard = make_desktop_keyboard(window);
      PosixFileSystem files;
      Devices devices{screen, window, *keyboard, console, files};
      exit_code = run_chart(devices);
    } catch (const std::exception& e) {
      console.diagnostic(std::string("ornavel: ") + e.what());
    }
  }
  // The program's handlers stay to the end: a Ctrl-C in the last moments is
  // remembered like any other instead of ending the process by the signal.
  return exit_code;
}
