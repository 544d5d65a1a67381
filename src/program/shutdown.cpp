/*
 * Ends a run in a fixed order, with trapping off first so that no later error can jump back to the
 * exit prompt.
 */
#include "program/shutdown.hpp"

#include "program/exit_codes.hpp"

namespace ornavel {

int shut_down(Devices& devices, RunControl& control, ConsoleEcho& out, EndKind kind) {
  control.end_trapping();
  devices.files.close_all();

  const bool pause = kind != EndKind::kNormal;
  if (pause && devices.console.stdin_is_console() && devices.console.stdout_is_console()) {
    out.write("\r\n");
    out.write("Hit any key to return to system");
    devices.console.pause_briefly();
    // Drops keys typed earlier, which would otherwise end the wait at once.
    devices.keyboard.flush();
    devices.keyboard.wait_any_key();
    devices.keyboard.flush();
    out.write("\r\n");
  }

  if (devices.screen.in_chart_mode()) devices.screen.leave_chart_mode();
  if (devices.display.is_open()) devices.display.close();
  // A break counts as a normal end here; only kFatal changes the code.
  return kind == EndKind::kFatal ? exit_code::kFatal : exit_code::kOk;
}

}  // namespace ornavel
