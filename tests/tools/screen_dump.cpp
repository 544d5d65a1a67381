// Runs the whole program in memory on the elements.csv of the current
// directory, or on the table named as the argument, and writes the picture it
// shows at the exit prompt as a binary PPM (320 x 200, 8-bit levels) to
// standard output. The end-to-end tests compare a screenshot of the real
// window, and the program's own picture files, with it.
#include <cstdio>
#include <string>

#include "program/main_sequence.hpp"
#include "support/null_display.hpp"
#include "platform/posix/posix_files.hpp"
#include "screen/chart_screen.hpp"
#include "support/fake_devices.hpp"

int main(int argc, char** argv) {
  using namespace ornavel;
  ChartScreen screen;
  testing::NullDisplay display;
  testing::FakeConsole console;
  PosixFileSystem files;
  testing::ScriptedKeyboard keyboard({KeyEvent::of(KeyKind::kEnter)});
  std::string ppm;
  keyboard.on_first_wait = [&] {
    ppm = "P6\n320 200\n255\n";
    for (int y = 0; y < ChartScreen::kHeight; ++y) {
      for (int x = 0; x < ChartScreen::kWidth; ++x) {
        const Rgb6 c = screen.palette()[screen.pixel(x, y)];
        for (std::uint8_t v : {c.r, c.g, c.b}) ppm += static_cast<char>((v << 2) | (v >> 4));
      }
    }
  };
  Devices devices{screen, display, keyboard, console, files};
  TableChoice table;
  if (argc > 1) table.path = argv[1];
  run_chart(devices, {.table = table});
  std::fwrite(ppm.data(), 1, ppm.size(), stdout);
  return ppm.empty() ? 1 : 0;
}
