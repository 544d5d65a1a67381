// ornavel: the chart of nuclides in a desktop window.
#include <exception>
#include <memory>

#include "chart/main_sequence.hpp"
#include "platform/posix_console.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_signals.hpp"
#include "platform/sdl_display.hpp"
#include "platform/sdl_keyboard.hpp"
#include "screen/chart_screen.hpp"

int main() {
  using namespace ornavel;
  signals::install();
  int exit_code = 255;
  {
    PosixConsole console;
    try {
      ChartScreen screen;
      SdlDisplay display;
      std::unique_ptr<Keyboard> keyboard = make_desktop_keyboard(display, screen);
      PosixFileSystem files;
      Devices devices{screen, display, *keyboard, console, files};
      exit_code = run_chart(devices);
    } catch (const std::exception& e) {
      console.diagnostic(std::string("ornavel: ") + e.what());
    }
  }
  signals::restore();
  return exit_code;
}
