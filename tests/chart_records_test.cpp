// The window's titles: the record under the pointer, as the main sequence
// read and plotted it; the plain title with the table's name.
#include "program/chart_records.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"
#include "support/null_display.hpp"

namespace ornavel {
namespace {

const std::string kHeader = "nuclide,row,column,z,n,half_life,unit,decay_modes,spin_parity,discovered\r\n";
const std::string kDash = " \xe2\x80\x94 ";

// Runs the whole program on fake devices with the given table and collects the titles while the
// exit prompt waits, when the chart has been plotted and the screen still shows it.
struct TitledRun {
  // Declared before records, because members are initialised in this order and records is built on
  // *screen. Both live on the heap, so the address that records was given stays valid if a
  // TitledRun is moved.
  std::unique_ptr<ChartScreen> screen = std::make_unique<ChartScreen>();
  std::unique_ptr<ChartRecords> records = std::make_unique<ChartRecords>(*screen);
  std::vector<std::string> titles;  // asked at the prompt, in the order of `at`

  TitledRun(const std::string& table, const std::vector<std::pair<int, int>>& at) {
    testing::NullDisplay display;
    testing::FakeConsole console;
    MemoryFileSystem files;
    files.add("elements.csv", table);
    // The single ENTER answers the exit prompt, which lets run_chart return.
    testing::ScriptedKeyboard keyboard({KeyEvent::of(KeyKind::kEnter)});
    // Capturing by reference is fine because the call comes from inside run_chart, while the
    // constructor's locals and arguments are alive.
    keyboard.on_first_wait = [&] {
      for (auto [x, y] : at) titles.push_back(records->title_at(x, y));
    };
    Devices devices{*screen, display, keyboard, console, files};
    // The exit code is 0 for the table that breaks off in mid-record as well.
    EXPECT_EQ(run_chart(devices, {.records = records.get()}), 0);
  }
};

TEST(ChartRecords, TheRecordUnderThePointerAsReadAndPlotted) {
  // Each record tries one rule: an empty name becomes the record's number counted from one, a
  // control character becomes '?', a name is cut to 24 characters and a unit to two. "sec" thus
  // reads "se", which matches no unit and gives black, as does a negative half-life. The literal
  // is split after \x01 because the b that follows would count as another hex digit.
  const std::string table = kHeader +
                            "238U,98,216,92,146,4.463e9,y,\"A=100\",\"0+\",1896\r\n"
                            "1H,189,70,1,0,-,st,,,\r\n"
                            "3Li,187,70,3,0,-,un,,,\r\n"
                            "  \"1n, free\"  ,190,71,0,1,609.8,s,,,\r\n"
                            ",50,50,0,0,1,MS,,,\r\n"
                            "a\x01" "b,51,51,0,0,1,sec,,,\r\n"
                            "x,52,52,0,0,-1e3,y,,,\r\n"
                            "abcdefghijklmnopqrstuvwxyz,53,53,0,0,1.5e-7,s,,,\r\n"
                            "caf\xc3\xa9,54,54,0,0,0,h,,,\r\n";
  // The points are (column, row), the reverse of the table's field order. The last two have no
  // record, so their titles hold the position alone.
  const TitledRun run(table, {{216, 98}, {70, 189}, {70, 187}, {71, 190}, {50, 50}, {51, 51}, {52, 52}, {53, 53},
                        {54, 54}, {5, 195}, {319, 199}});
  const std::string expected[] = {
      "Ornavel" + kDash + "238U: 4.463e9 y, grey 40" + kDash + "row 98, column 216",
      "Ornavel" + kDash + "1H: stable, grey 63" + kDash + "row 189, column 70",
      "Ornavel" + kDash + "3Li: unknown, red 255" + kDash + "row 187, column 70",
      "Ornavel" + kDash + "1n, free: 609.8 s, grey 19" + kDash + "row 190, column 71",
      "Ornavel" + kDash + "record 5: 1 MS, grey 10" + kDash + "row 50, column 50",
      "Ornavel" + kDash + "a?b: 1 se, black 0" + kDash + "row 51, column 51",
      "Ornavel" + kDash + "x: -1000 y, black 0" + kDash + "row 52, column 52",
      "Ornavel" + kDash + "abcdefghijklmnopqrstuvwx: 1.5e-7 s, grey 4" + kDash + "row 53, column 53",
      "Ornavel" + kDash + "caf\xc3\xa9: 0 h, grey 15" + kDash + "row 54, column 54",
      "Ornavel" + kDash + "row 195, column 5",
      "Ornavel" + kDash + "row 199, column 319",
  };
  ASSERT_EQ(run.titles.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(run.titles[i], expected[i]) << i;
}

TEST(ChartRecords, OfSeveralOnOnePixelTheLastIsNamedWithTheOthersCounted) {
  // Record e shares column 11 with d, but its row 500 is off the screen, so it must not be counted
  // in d's title.
  const std::string table = kHeader + "a,10,10,0,0,1,s,,,\r\nb,10,10,0,0,1,h,,,\r\nc,10,10,0,0,1,d,,,\r\n" +
                            "d,11,11,0,0,1,s,,,\r\ne,500,11,0,0,1,s,,,\r\n";
  const TitledRun run(table, {{10, 10}, {11, 11}});
  EXPECT_EQ(run.titles[0], "Ornavel" + kDash + "c: 1 d, grey 22 (+2 more)" + kDash + "row 10, column 10");
  EXPECT_EQ(run.titles[1], "Ornavel" + kDash + "d: 1 s, grey 15" + kDash + "row 11, column 11");
}

// What shows at a pixel decides: the prompt's cursor over a record's pixel
// hides it, and so does a table that draws nothing.
TEST(ChartRecords, APixelThatNoLongerShowsTheRecordNamesNone) {
  // Both pixels lie in the prompt cursor's cell: text row 21 starts at y = (21 - 1) * 8 = 160 and
  // column 1 covers x 0 to 7. Inverting the cell changes their colours, so they no longer match
  // what was plotted.
  const TitledRun cursor(kHeader + "a,160,0,0,0,1,s,,,\r\nb,161,1,0,0,1,s,,,\r\n", {{0, 160}, {1, 161}});
  EXPECT_EQ(cursor.titles[0], "Ornavel" + kDash + "row 160, column 0");
  EXPECT_EQ(cursor.titles[1], "Ornavel" + kDash + "row 161, column 1");

  // The second record stops after two fields. Record a is complete, yet it must not be named,
  // since its pixel was never drawn.
  const TitledRun broken(kHeader + "a,10,10,0,0,1,s,,,\r\nb,1", {{10, 10}});
  EXPECT_EQ(broken.titles[0], "Ornavel" + kDash + "row 10, column 10");
}

// The directory is dropped before the comparison, and case counts, so "Elements.CSV" is a
// different table. Control characters and bytes that are not valid UTF-8 turn into '?': a lone
// \xe9 does, while the pair \xc3\xa9 stays.
TEST(ChartRecords, ThePlainTitleNamesATableOtherThanElementsCsv) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Ornavel"},
      {"elements.csv", "Ornavel"},
      {"/usr/share/ornavel/elements.csv", "Ornavel"},
      {"./Elements.CSV", "Ornavel" + kDash + "Elements.CSV"},
      {"../tables/light.csv", "Ornavel" + kDash + "light.csv"},
      {"tab\tle\xe9.csv", "Ornavel" + kDash + "tab?le?.csv"},
      {"caf\xc3\xa9.csv", "Ornavel" + kDash + "caf\xc3\xa9.csv"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(plain_title(TableChoice{path}), title) << path;
}

}  // namespace
}  // namespace ornavel
