// The project's own table, data/elements.csv, read and drawn by the program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "program/main_sequence.hpp"
#include "chart/table_reader.hpp"
#include "support/null_display.hpp"
#include "support/memory_files.hpp"
#include "screen/chart_screen.hpp"
#include "support/fake_devices.hpp"

namespace ornavel {
namespace {

std::string shipped_table() {
  // Binary mode keeps each CR LF pair as stored, which the line count below relies on. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/data/elements.csv", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ShippedTable, ReadsWithoutErrorOneRecordPerLine) {
  const std::string table = shipped_table();
  ASSERT_FALSE(table.empty());
  std::size_t lines = 0;
  // Steps past both bytes of each pair found. The header's line end is counted too, hence the
  // minus one below, and a last line without CR LF would be missed.
  for (std::size_t at = 0; (at = table.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  MemoryInputFile file(table);
  TableReader reader(file);
  auto store = std::make_unique<RecordStore>();
  // Raised before each read_record call, so the first record is number 1, the index checked below.
  std::int64_t count = 0;
  reader.read_header();
  while (!reader.at_end()) reader.read_record(*store, ++count);
  EXPECT_EQ(count, static_cast<std::int64_t>(lines) - 1);
  EXPECT_GT(count, 3000);
  EXPECT_LE(count, RecordStore::kCapacity);
  // The free neutron: 609.8 s at row 190, column 71.
  EXPECT_EQ(store->row[1], 190);
  EXPECT_EQ(store->column[1], 71);
  EXPECT_EQ(store->duration[1], 609.8f);
  EXPECT_EQ(store->unit[1], (UnitCode{'s', ' '}));
}

TEST(ShippedTable, KnownHalfLivesGetTheirGreys) {
  ChartScreen screen;
  testing::NullDisplay display;
  testing::FakeConsole console;
  MemoryFileSystem files;
  files.add("elements.csv", shipped_table());
  testing::ScriptedKeyboard keyboard({KeyEvent::of(KeyKind::kEnter)});
  std::array<std::uint8_t, 320 * 200> picture{};
  // Copies the pixels when the program first waits for a key, so the checks see the picture as it
  // stood at that prompt.
  keyboard.on_first_wait = [&] { std::copy(screen.pixels(), screen.pixels() + picture.size(), picture.begin()); };
  Devices devices{screen, display, keyboard, console, files};
  ASSERT_EQ(run_chart(devices), 0);
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(console.errors.empty()) << console.errors.front();
  auto at = [&](int column, int row) { return picture[row * 320 + column]; };
  const struct {
    const char* nuclide;
    int z, n, colour;
  } cases[] = {
      {"238U, 4.463e9 y", 92, 146, 40},
      {"128Te, 2.25e24 y", 52, 76, 62},
      {"1H, stable", 1, 0, 63},
      {"4H, 139 ys", 1, 3, 0},
      {"1n, 609.8 s", 0, 1, 19},
      {"3Li, particle-unstable", 3, 0, 255},
  };
  // Neutrons run rightwards from column 70 and protons upwards from row 190: 238U lands at column
  // 216, row 98, which is index 31576.
  for (const auto& c : cases) EXPECT_EQ(at(70 + c.n, 190 - c.z), c.colour) << c.nuclide;
}

}  // namespace
}  // namespace ornavel
