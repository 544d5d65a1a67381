#pragma once
// The way every run ends: trapping off, files closed, the key pause after a
// fatal report or a break request (only at a console), the chart mode left.
#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "platform/keys.hpp"
#include "runctl/console_output.hpp"
#include "runctl/trap.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

struct Devices {
  ChartScreen& screen;
  Display& display;
  Keyboard& keyboard;
  Console& console;
  FileSystem& files;
};

enum class EndKind { kNormal, kBreak, kFatal };

// Runs the shutdown and returns the exit code for the process.
int shut_down(Devices& devices, RunControl& control, ConsoleOutput& out, EndKind kind);

}  // namespace ornavel
