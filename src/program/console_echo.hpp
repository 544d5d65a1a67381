#pragma once
// Console text ("*Break*", the fatal report, the key pause): always to
// standard output, and while the chart is shown also onto its text grid at the
// text cursor, the way the console wrote over the graphics screen.
#include <string_view>

#include "devices/console.hpp"
#include "devices/display.hpp"
#include "screen/chart_screen.hpp"

namespace ornavel {

class ConsoleEcho {
 public:
  ConsoleEcho(Console& console, ChartScreen& screen, Display& display)
      : console_(console), screen_(screen), display_(display) {}

  void write(std::string_view text);

 private:
  Console& console_;
  ChartScreen& screen_;
  Display& display_;
};

}  // namespace ornavel
