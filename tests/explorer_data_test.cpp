// The explorer's records from the chart's own run, the panel's text, and the
// answers of --info and --chain, also for a table whose reading stopped.
#include "program/explorer_data.hpp"

#include <gtest/gtest.h>

#include "explorer/panel.hpp"
#include "explorer/search.hpp"
#include "program/headless.hpp"
#include "screen/chart_screen.hpp"
#include "support/explorer_tables.hpp"

namespace ornavel {
namespace {

using explorer::Record;
using explorer::Table;
using testing::FakeConsole;
using testing::kExplorerHeader;

// Builds explorer tables from CSV bytes and checks the records, the sentences made from them and
// the output of the two command-line answers. Some tests use a Table directly and ask it,
// panel_text or colour_reason. Others put the bytes in a MemoryFileSystem and call run_info or
// run_chain, which return a status and write to a FakeConsole. has_line matches a whole line, at
// the start of the text or after a line break, so a piece of a longer line does not pass.
bool has_line(const std::string& text, std::string_view line) {
  return text.find("\n" + std::string(line) + "\n") != std::string::npos || text.starts_with(std::string(line) + "\n");
}

TEST(ExplorerData, TheShippedTableAsTheChartReadAndColouredIt) {
  const Table& table = testing::shipped_explorer_table();
  EXPECT_TRUE(table.reading().complete);
  EXPECT_EQ(table.missing_text(), "");
  EXPECT_TRUE(table.axes().nuclides);
  // The axes turn a nucleus into a place: row = 190 - Z and column = 70 + N. 238U with Z=92 and
  // N=146 lies at row 98, column 216.
  EXPECT_EQ(table.axes().row_of_z0, 190);
  EXPECT_EQ(table.axes().column_of_n0, 70);
  const Record& u = table[*table.find_nuclide(92, 146)];
  EXPECT_EQ(u.name, "238U");
  // number counts records from 1 while the table's index counts from 0, so this record is
  // table[3127].
  EXPECT_EQ(u.number, 3128u);
  EXPECT_TRUE(u.drawn);
  EXPECT_EQ(u.colour, 40);  // the grey the title readout names
  // 40 * 255 / 63 is 161.9, which rounds to 162 for each of the three channels.
  EXPECT_EQ(u.old_rgb, (explorer::Rgb{162, 162, 162}));  // level 40 of 63 in 8 bits
  EXPECT_EQ(u.modes, "IS=99.2742 10;A=100;SF=5.44e-5 7;2B-=2.2e-10 3");
  EXPECT_EQ(u.spin, "0+");
  EXPECT_EQ(u.discovered, 1896);
  ASSERT_TRUE(u.seconds);
  // The comparison is exact, so the expected value has to pass through float as well. The double
  // 4.463e9 multiplied directly could differ in its last digits.
  EXPECT_EQ(*u.seconds, static_cast<double>(4.463e9f) * 31556926.0);  // the stored float, in years
  const Record& lead = table[*table.find_nuclide(82, 124)];
  EXPECT_TRUE(lead.stable);
  EXPECT_EQ(lead.colour, 63);
  EXPECT_FALSE(lead.seconds);
}

// The selection's title reads as the pointer's readout over the same pixel.
TEST(ExplorerData, TheSelectionsTitleIsThePointersReadout) {
  // The added record shares row 98 and column 216 with 238U and comes last in the table, so it is
  // the one drawn on top.
  const std::string bytes = testing::shipped_table_bytes() + "again,98,216,92,146,1,s,,,\r\n";
  MemoryFileSystem files;
  files.add("elements.csv", bytes);
  auto screen = std::make_unique<ChartScreen>();
  auto records = std::make_unique<ChartRecords>(*screen);
  std::array<Rgb6, 256> palette{};
  std::string pointer_u, pointer_h;
  HeadlessDisplay display;
  // The callback runs while the chart waits at its prompt. The palette and both readouts are
  // copied there, because the table and the comparisons are made only after run_chart has
  // returned. title_at takes the column first and then the row, the reverse of the order in the
  // CSV.
  PromptKeyboard keyboard([&] {
    palette = screen->palette();
    pointer_u = records->title_at(216, 98);
    pointer_h = records->title_at(70, 189);
  });
  FakeConsole console;
  Devices devices{*screen, display, keyboard, console, files};
  run_chart(devices, {}, nullptr, records.get());
  const Table table = explorer_table(*records, palette);
  ASSERT_EQ(table.size(), 3559u);
  // Index 3558 is the added record, the last of 3559. Its title counts the other record on the
  // pixel, as the pointer's does.
  EXPECT_EQ(explorer::selection_title(table, 3558), pointer_u);
  EXPECT_EQ(pointer_u, "Ornavel \xe2\x80\x94 again: 1 s, grey 15 (+1 more) \xe2\x80\x94 row 98, column 216");
  EXPECT_EQ(explorer::selection_title(table, *table.find_nuclide(1, 0)), pointer_h);
  // 238U is covered on its pixel by the added record, yet a selection names the record itself. Its
  // title leaves out the count of others.
  EXPECT_EQ(explorer::selection_title(table, 3127),
            "Ornavel \xe2\x80\x94 238U: 4.463e9 y, grey 40 \xe2\x80\x94 row 98, column 216");
}

TEST(ExplorerData, InfoPrintsThePanelOfTheFirstRecordFound) {
  MemoryFileSystem files;
  files.add("elements.csv", testing::shipped_table_bytes());
  FakeConsole console;
  EXPECT_EQ(run_info("uranium-238", {}, files, console), 0);
  EXPECT_TRUE(console.errors.empty());
  const std::string& text = console.out;
  // The grey can be followed from the seconds. The base-10 logarithm of 1.40839e+17 is 17.15, and
  // divided by 2/3 it gives 25.7, so 25 whole steps above grey 15 make 40. That grey starts at 25
  // * 2/3 = 16.67 and ends at 17.33.
  for (std::string_view line : {
           "238U: record 3128, row 98, column 216",
           " 1 nuclide      238U",
           " 4 z            92",
           " 6 half_life    4.463e9",
           " 7 unit         y",
           " 8 decay_modes  IS=99.2742 10;A=100;SF=5.44e-5 7;2B-=2.2e-10 3",
           "10 discovered   1896",
           "half-life: 4.463e9 y = 1.40839e+17 s",
           "old picture: grey 40: half-lives from 10^16.67 s up to 10^17.33 s (one grey step per factor 10^(2/3), 1 s "
           "at grey 15)",
           "decay: α 100% (the largest), SF 5.44e-05%, 2β− 2.2e-10%; abundance 99.2742%",
           "on its pixel: no other record",
       }) {
    EXPECT_TRUE(has_line(text, line)) << line << "\nin:\n" << text;
  }

  FakeConsole none;
  // A search without a match returns 1 and leaves standard output empty; the reason goes to the
  // errors alone.
  EXPECT_EQ(run_info("unobtainium-1", {}, files, none), 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.errors, (std::vector<std::string>{"ornavel: no record matches 'unobtainium-1'"}));
}

TEST(ExplorerData, ChainPrintsOneStepALine) {
  MemoryFileSystem files;
  files.add("elements.csv", testing::shipped_table_bytes());
  FakeConsole console;
  EXPECT_EQ(run_chain("Z=84", {}, files, console), 0);  // the first polonium in the table
  EXPECT_TRUE(console.out.find('\t') != std::string::npos);
  FakeConsole u;
  EXPECT_EQ(run_chain("U238", {}, files, u), 0);
  // The 14 steps down to 206Pb take one line each, and the line that says how the chain ended
  // makes 15.
  EXPECT_EQ(std::count(u.out.begin(), u.out.end(), '\n'), 15);
  FakeConsole none;
  EXPECT_EQ(run_chain("Z=200", {}, files, none), 1);
}

TEST(ExplorerData, ColoursAndTheirReasonsForEachKindOfUnit) {
  const Table table = testing::explorer_table_of(std::string(kExplorerHeader) +
                                                 "s1,1,1,0,0,1,s,,,\r\n"
                                                 "st,1,2,0,0,-,st,,,\r\n"
                                                 "un,1,3,0,0,-,un,,,\r\n"
                                                 "xx,1,4,0,0,5,xx,,,\r\n"
                                                 "tiny,1,5,0,0,1e-30,s,,,\r\n"
                                                 "huge,1,6,0,0,1e30,y,,,\r\n"
                                                 "zero,1,7,0,0,0,s,,,\r\n"
                                                 "away,500,1,0,0,1,s,,,\r\n");
  // id is the index in the table above, so record 6, with half-life zero, is left for its own
  // check below. Greys are held between 0 and 63. For 1e-30 s the formula gives 15 - 45 = -30, so
  // it becomes 0, and grey 1 would start at (1 - 15) * 2/3 = -9.33. The upper end is reached at
  // (63 - 15) * 2/3 = 32, which 1e30 years passes.
  const struct {
    std::size_t id;
    std::uint8_t colour;
    std::string_view reason;
  } cases[] = {
      {0, 15, "grey 15: half-lives from 10^0.00 s up to 10^0.67 s (one grey step per factor 10^(2/3), 1 s at grey 15)"},
      {1, 63, "grey 63: stable (unit st), the brightest grey"},
      {2, 255, "red 255: unknown half-life (unit un), the marker red"},
      {3, 0, "black 0: 'xx' is no unit the chart knows, so black"},
      {4, 0, "black 0: half-lives below 10^-9.33 s (one grey step per factor 10^(2/3), 1 s at grey 15)"},
      {5, 63, "grey 63: half-lives from 10^32.00 s up (one grey step per factor 10^(2/3), 1 s at grey 15)"},
      {7, 15, "grey 15: half-lives from 10^0.00 s up to 10^0.67 s (one grey step per factor 10^(2/3), 1 s at grey 15); "
              "outside the old picture, so no pixel shows it"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table[c.id].colour, c.colour) << table[c.id].name;
    EXPECT_EQ(explorer::colour_reason(table, table[c.id]), c.reason);
  }
  // Zero seconds has no logarithm to take a step from, so only the end of the sentence is checked
  // and no colour is asserted for it.
  EXPECT_TRUE(explorer::colour_reason(table, table[6]).ends_with("has no logarithm; the grey comes from the steps after it"));
  EXPECT_FALSE(table.axes().nuclides);  // row = a - Z fails for "away"
}

TEST(ExplorerData, RecordsOnOnePixel) {
  const Table table = testing::explorer_table_of(std::string(kExplorerHeader) +
                                                 "first,3,4,0,0,1,s,,,\r\n"
                                                 "alone,3,5,0,0,1,s,,,\r\n"
                                                 "second,3,4,0,0,1,ms,,,\r\n");
  // at gives the indices in table order and not the record numbers, so the third record appears as
  // 2.
  EXPECT_EQ(table.at(3, 4), (std::vector<std::size_t>{0, 2}));
  // Of two records on one pixel the later one stays visible. Both panels therefore name record 3,
  // and each lists the other as its neighbour.
  EXPECT_TRUE(has_line(explorer::panel_text(table, 0),
                       "on its pixel also: second (record 3); the old picture shows record 3"));
  EXPECT_TRUE(has_line(explorer::panel_text(table, 2),
                       "on its pixel also: first (record 1); the old picture shows record 3"));
  EXPECT_TRUE(has_line(explorer::panel_text(table, 1), "on its pixel: no other record"));
}

TEST(ExplorerData, AReadingThatStoppedShowsWhatWasReadAndWhy) {
  const std::string bytes = std::string(kExplorerHeader) +
                            "1H,189,70,1,0,-,st,\"IS=99.9855 78\",\"1/2+*\",1920\r\n"
                            "2H,189,71,1,1,-,st,\"IS=0.0145 78\",\"1+*\",1932\r\n"
                            "3H,188,72,1,2\r\n";
  FakeConsole console;
  const Table table = testing::explorer_table_of(bytes, &console);
  // The chart's own message, unchanged.
  ASSERT_EQ(console.errors.size(), 1u);
  EXPECT_EQ(console.errors[0], "ornavel: elements.csv:5: record 3, field 6: Input past end of file");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_FALSE(table.reading().complete);
  // begun counts the record that was started but not finished, so it is one more than the two that
  // were kept.
  EXPECT_EQ(table.reading().begun, 3);
  EXPECT_EQ(table.reading().stopped_because, "elements.csv:5: record 3, field 6: Input past end of file");
  // Nothing is drawn when the reading stops, so even a record that was read whole is marked as not
  // drawn.
  EXPECT_FALSE(table[0].drawn);
  EXPECT_EQ(table.missing_text(),
            "The reading stopped at record 3: elements.csv:5: record 3, field 6: Input past end of file. The old picture drew "
            "nothing; records 1 to 2 are shown, and the rest of the table is missing.");
  const std::string panel = explorer::panel_text(table, 1);
  EXPECT_TRUE(has_line(panel, "old picture: not drawn: the reading stopped at record 3 before anything was drawn"));
  EXPECT_TRUE(panel.ends_with(table.missing_text() + "\n"));

  MemoryFileSystem files;
  files.add("elements.csv", bytes);
  FakeConsole info;
  // An incomplete table still answers for the records it has, with status 0. Only a query that
  // finds nothing gets the added words about what was read.
  EXPECT_EQ(run_info("2H", {}, files, info), 0);
  EXPECT_TRUE(info.out.starts_with("2H: record 2, row 189, column 71\n"));
  FakeConsole missing;
  EXPECT_EQ(run_info("3H", {}, files, missing), 1);
  EXPECT_EQ(missing.errors.back(), "ornavel: no record matches '3H' in what was read");

  const Table header_only = testing::explorer_table_of("a,b,c\r\n");
  EXPECT_TRUE(header_only.empty());
  EXPECT_TRUE(header_only.missing_text().starts_with("The reading stopped at the header: ")) << header_only.missing_text();
}

TEST(ExplorerData, RecordsBeyondTheStore) {
  std::string bytes(kExplorerHeader);
  // Three records more than the store holds. They are still read, so the reading counts as
  // complete, and only missing_text tells that 5001 to 5003 were not kept.
  for (int k = 1; k <= 5003; ++k) bytes += "r,1,1,0,0,1,s,,,\r\n";
  const Table table = testing::explorer_table_of(bytes);
  EXPECT_EQ(table.size(), 5000u);
  EXPECT_TRUE(table.reading().complete);
  EXPECT_EQ(table.missing_text(), "Records 5001 to 5003 were read but not kept: the chart holds 5000 records.");
}

TEST(ExplorerData, KeptTextsAreValidUtf8AndSayWhereTheyWereCut) {
  const Table table = testing::explorer_table_of(std::string(kExplorerHeader) + "caf\xc3\xa9" + std::string(20, 'x') +
                                                 "\xc3\xa9,1,1,0,0,1,s,\"" + std::string(120, 'A') +
                                                 "\",\"\x01\",99999\r\n");
  ASSERT_EQ(table.size(), 1u);
  // The name has 5 + 20 + 2 = 27 bytes, since each é takes two. Of the 24 kept, 5 go to the start
  // and 19 to the x's, and the ellipsis is added on top of them.
  EXPECT_EQ(table[0].name, "caf\xc3\xa9" + std::string(19, 'x') + "\xe2\x80\xa6");  // 24 bytes kept, the rest marked
  EXPECT_EQ(table[0].modes, std::string(96, 'A') + "\xe2\x80\xa6");
  // The control byte 0x01 is replaced by a question mark, so it does not reach the text shown.
  EXPECT_EQ(table[0].spin, "?");
  EXPECT_EQ(table[0].year, "99999");
  // The year's text is kept as it was written, but 99999 is not taken as a year, so the number
  // stays empty.
  EXPECT_FALSE(table[0].discovered);
}

}  // namespace
}  // namespace ornavel
