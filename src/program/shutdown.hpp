#pragma once
// The way every run ends: trapping off, files closed, the key pause after a
// fatal report or a break request (only at a console), the chart mode left.
#include "program/console_echo.hpp"
#include "program/devices.hpp"
#include "runctl/trap.hpp"

namespace ornavel {

enum class EndKind { kNormal, kBreak, kFatal };

// Runs the shutdown and returns the exit code for the process.
int shut_down(Devices& devices, RunControl& control, ConsoleEcho& out, EndKind kind);

}  // namespace ornavel
