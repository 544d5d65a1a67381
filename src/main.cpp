// ornavel: the chart of nuclides in a desktop window, or in a picture file.
#include <exception>
#include <memory>

#include "program/command_line.hpp"
#include "program/export.hpp"
#include "program/main_sequence.hpp"
#include "platform/png_file.hpp"
#include "platform/posix_console.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_signals.hpp"
#include "platform/sdl_front_end.hpp"
#include "platform/sdl_keyboard.hpp"
#include "screen/chart_screen.hpp"

namespace {

int show_in_window(const ornavel::RunRequest& request) {
  using namespace ornavel;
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
      exit_code = run_chart(devices, request.table);
    } catch (const std::exception& e) {
      console.diagnostic(std::string("ornavel: ") + e.what());
    }
  }
  signals::restore();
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

}  // namespace

int main(int argc, char** argv) {
  using namespace ornavel;
  const CommandLine command_line = handle_command_line(argc, argv);
  if (command_line.stop_with) return *command_line.stop_with;
  switch (command_line.request.mode) {
    case RunRequest::Mode::kExport: return write_picture(command_line.request);
    case RunRequest::Mode::kWindow: break;
  }
  return show_in_window(command_line.request);
}
