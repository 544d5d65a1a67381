#pragma once
// Everything the program runs on: the screen in memory and the devices around it.
#include "devices/console.hpp"
#include "devices/display.hpp"
#include "devices/files.hpp"
#include "devices/keys.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

struct Devices {
  ChartScreen& screen;
  Display& display;
  Keyboard& keyboard;
  Console& console;
  FileSystem& files;
};

}  // namespace ornavel
