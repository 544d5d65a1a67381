// The whole program run in memory: set-up, reading, plotting, the exit prompt
// and every way it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "program/shipped_table.hpp"
#include "chart/colouring.hpp"
#include "program/main_sequence.hpp"
#include "runctl/trap.hpp"
#include "support/null_display.hpp"
#include "support/memory_files.hpp"
#include "screen/chart_screen.hpp"
#include "screen/palette.hpp"
#include "support/fake_devices.hpp"

namespace ornavel {
namespace {

using testing::FakeConsole;
using testing::ScriptedKeyboard;

const std::string kHeader = "Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n";

// One record line at (column, row) with the given duration text and unit.
std::string record(int row, int column, const std::string& duration, const std::string& unit) {
  return "X," + std::to_string(row) + "," + std::to_string(column) + ",1,1," + duration + "," + unit +
         ",\"B-\",\"0+\",1950\r\n";
}

struct ProgramRun {
  ChartScreen screen;
  testing::NullDisplay display{true};
  FakeConsole console;
  MemoryFileSystem files;
  ScriptedKeyboard keyboard = ScriptedKeyboard::typing("\r");
  // The picture and the cursor as the exit prompt found them.
  std::array<std::uint8_t, 320 * 200> at_prompt{};
  std::array<Rgb6, 256> palette_at_prompt{};
  int prompt_row = 0, prompt_column = 0;
  bool reached_prompt = false;
  std::vector<std::string> reasons_at_prompt;  // what the display was told before the prompt
  int exit_code = -1;

  TableChoice table;
  ChartOutcome outcome;
  const Colouring* colouring = nullptr;

  int go() {
    keyboard.on_first_wait = [this] {
      reached_prompt = true;
      std::copy(screen.pixels(), screen.pixels() + at_prompt.size(), at_prompt.begin());
      palette_at_prompt = screen.palette();
      prompt_row = screen.cursor_row();
      prompt_column = screen.cursor_column();
      reasons_at_prompt = display.reasons;
    };
    Devices devices{screen, display, keyboard, console, files};
    exit_code = run_chart(devices, {.table = table, .outcome = &outcome, .colouring = colouring});
    return exit_code;
  }
  std::uint8_t pixel(int x, int y) const { return at_prompt[y * 320 + x]; }
  // Pixels below the title block that are not black, leaving out the input
  // cursor's cell at row 21, column 1.
  int plotted() const {
    int n = 0;
    for (int y = 32; y < 200; ++y)
      for (int x = 0; x < 320; ++x) n += pixel(x, y) != 0 && !(y >= 160 && y < 168 && x < 8);
    return n;
  }
};

TEST(MainSequence, GoodTablePlotsEveryRecordInItsColourAndEndsQuietly) {
  ProgramRun run;
  run.files.add("elements.csv", kHeader + record(100, 50, "1", "s") + record(101, 51, "-", "st") +
                                    record(102, 52, "0", "un") + record(103, 53, "1", "h") +
                                    record(100, 50, "1", "ms"));  // overwrites the first
  EXPECT_EQ(run.go(), 0);
  EXPECT_TRUE(run.reached_prompt);
  EXPECT_EQ(run.pixel(50, 100), 10);
  EXPECT_EQ(run.pixel(51, 101), 63);
  EXPECT_EQ(run.pixel(52, 102), 255);
  EXPECT_EQ(run.pixel(53, 103), 20);
  EXPECT_EQ(run.plotted(), 4);
  EXPECT_EQ(run.prompt_row, 21);
  EXPECT_EQ(run.prompt_column, 1);
  EXPECT_EQ(run.console.out, "");
  EXPECT_TRUE(run.console.errors.empty());
  EXPECT_TRUE(run.display.reasons.empty());
  EXPECT_EQ(run.files.close_all_calls(), 1);
  EXPECT_FALSE(run.display.is_open());
  EXPECT_FALSE(run.screen.in_chart_mode());
}

TEST(MainSequence, SetUpLeavesTheGreyRampTheMarkerRedAndTheTitleBlock) {
  ProgramRun run;
  run.files.add("elements.csv", kHeader);
  EXPECT_EQ(run.go(), 0);
  const auto& palette = run.palette_at_prompt;
  EXPECT_EQ(palette[0], (Rgb6{0, 0, 0}));
  for (int i = 1; i <= 63; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    EXPECT_EQ(palette[i], (Rgb6{v, v, v})) << i;
  }
  EXPECT_EQ(palette[255], (Rgb6{63, 0, 0}));
  for (int i = 64; i < 255; ++i) EXPECT_EQ(palette[i], default_palette()[i]) << i;
  // Title text is drawn from column 10 (pixel 72) of rows 1 to 4 in colour 63.
  for (int row = 0; row < 4; ++row) {
    bool ink = false;
    for (int y = row * 8; y < row * 8 + 8; ++y)
      for (int x = 0; x < 320; ++x) {
        std::uint8_t p = run.pixel(x, y);
        if (p != 0) {
          EXPECT_EQ(p, 63);
          EXPECT_GE(x, 72);
          ink = true;
        }
      }
    EXPECT_TRUE(ink) << "row " << row + 1;
  }
}

// Another colouring through RunOptions: its ramp and marker in the palette,
// its rule for every record; a ramp value that is no 32-bit number stops the
// palette's step with the fatal report for that step.
TEST(MainSequence, AColouringOfItsOwnSetsThePaletteAndColoursTheRecords) {
  struct BlueSteps final : Colouring {
    double factor = 65536.0;  // the blue level
    Ramp ramp() const override { return {1, 3}; }
    double ramp_value(float index) const override { return index * factor; }
    Entry marker() const override { return {255, 63 * 256}; }  // green
    float colour_of(float, UnitCode, float, RunControl&, StepId) const override { return 2; }
    std::string colour_name(std::uint8_t) const override { return ""; }
    std::string drawn_in(std::uint8_t) const override { return ""; }
  } blue;
  ProgramRun run;
  run.colouring = &blue;
  run.files.add("elements.csv", kHeader + record(100, 50, "1", "s") + record(101, 51, "-", "st"));
  EXPECT_EQ(run.go(), 0);
  const auto& palette = run.palette_at_prompt;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(palette[i], (Rgb6{0, 0, static_cast<std::uint8_t>(i)})) << i;
  for (int i = 4; i < 255; ++i) EXPECT_EQ(palette[i], default_palette()[i]) << i;
  EXPECT_EQ(palette[255], (Rgb6{0, 63, 0}));
  EXPECT_EQ(run.pixel(50, 100), 2);
  EXPECT_EQ(run.pixel(51, 101), 2);

  blue.factor = 1e10;  // no 32-bit number
  ProgramRun overflowing;
  overflowing.colouring = &blue;
  overflowing.files.add("elements.csv", kHeader);
  EXPECT_EQ(overflowing.go(), 255);
  EXPECT_EQ(overflowing.console.out, "\r\nOverflow in line 0 of module ORNAVEL  at address 0002:0000\r\n");
}

// Tables the reading rejects: nothing is plotted, the prompt still waits on
// row 21, ENTER ends with exit code 0, and standard error says why.
TEST(MainSequence, BrokenTablesDrawNothingAndSayWhyOnStandardError) {
  const std::string good = kHeader + record(100, 50, "1", "s");
  const struct {
    const char* name;
    std::string table;  // empty: no file at all
    std::string diagnostic;
  } cases[] = {
      {"missing", "", "ornavel: no elements.csv in /home/ana; the shipped chart: ornavel " + std::string(kShippedTable)},
      {"cut short", good + "X,100,51,1,1", "elements.csv:3:13: error: record 2, field 6: Input past end of file"},
      {"blank line after the last record", good + "\r\n",
       "elements.csv:4:1: error: record 2, field 2: Input past end of file"},
      {"overflow", good + record(40000, 1, "1", "s"), "elements.csv:3:3: error: record 2, field 2: Overflow"},
      {"empty file", std::string("\x1a", 1), "elements.csv:1:1: error: header, field 1: Input past end of file"},
  };
  for (const auto& c : cases) {
    ProgramRun run;
    if (!c.table.empty()) run.files.add("elements.csv", c.table);
    EXPECT_EQ(run.go(), 0) << c.name;
    EXPECT_TRUE(run.reached_prompt) << c.name;
    EXPECT_EQ(run.plotted(), 0) << c.name;
    EXPECT_EQ(run.prompt_row, 21) << c.name;
    EXPECT_EQ(run.console.out, "") << c.name;
    ASSERT_EQ(run.console.errors.size(), 1u) << c.name;
    EXPECT_EQ(run.console.errors[0], c.diagnostic) << c.name;
    // The window is told the same line before the prompt waits.
    EXPECT_EQ(run.reasons_at_prompt, std::vector<std::string>{c.diagnostic}) << c.name;
  }
}

// Every line about a table names the line an editor shows (the header is line
// 1, so record k of a table of one record a line is line k + 1). When the
// fields had slid out of their lines before the failure, one more line says
// where that began: a line feed alone at a line end, or the first record that
// began inside a line, after the ten fields of the one before.
TEST(MainSequence, ReadingFailuresNameTheLineAndWhereTheFieldsSlid) {
  auto table = [](int records, const std::string& line_end = "\r\n") {
    std::string bytes = "Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year" + line_end;
    for (int k = 1; k <= records; ++k) {
      bytes += "X," + std::to_string(100 + k) + "," + std::to_string(50 + k) + ",1,1,1,s,\"B-\",\"0+\",1950" + line_end;
    }
    return bytes;
  };
  // The table with `from` replaced by `to` in line `line` (1 = the header).
  auto edited = [](std::string bytes, int line, const std::string& from, const std::string& to) {
    std::size_t at = 0;
    for (int l = 1; l < line; ++l) at = bytes.find('\n', at) + 1;
    bytes.replace(bytes.find(from, at), from.size(), to);
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"lines that end with LF alone", table(15, "\n"),
       {"elements.csv:17:1: error: record 14, field 6: Input past end of file",
        "elements.csv:1:53: warning: line 1 ends with LF alone, which ends no field; the table needs CR LF line ends "
        "(16 such line feeds)"}},
      {"one comma too many in line 7", edited(table(20), 7, ",1,1,", ",1,,1,"),
       {"elements.csv:22:1: error: record 21, field 2: Input past end of file",
        "elements.csv:7:1: warning: record 7 began inside line 7, after the ten fields of record 6: the line holds more "
        "than ten fields"}},
      {"one field too few in line 4", edited(table(20), 4, ",1950\r\n", "\r\n"),
       {"elements.csv:22:1: error: record 20, field 10: Input past end of file",
        "elements.csv:4:1: warning: record 3 began in line 4 and ended inside line 5, where record 4 began: line 4 holds "
        "fewer than ten fields"}},
      {"a header of nine names", edited(table(3), 1, ",Year", ""),
       {"elements.csv:5:1: error: record 3, field 10: Input past end of file",
        "elements.csv:1:1: warning: the header began in line 1 and ended inside line 2, where record 1 began: line 1 "
        "holds fewer than ten fields"}},
      {"a number out of range, nothing slid", edited(table(5), 4, "103", "40000"),
       {"elements.csv:4:3: error: record 3, field 2: Overflow"}},
      {"a half-life out of range: the line of field 6", edited(table(5), 3, ",1,s,", ",1e39,s,"),
       {"elements.csv:3:14: error: record 2, field 6: Overflow"}},
      {"a LF alone after the shift began",
       edited(edited(edited(table(8), 3, ",1,1,", ",1,,1,"), 6, "\r\n", "\n"), 8, ",1,1,", ",1,,1,"),
       {"elements.csv:10:1: error: record 9, field 2: Input past end of file",
        "elements.csv:3:1: warning: record 3 began inside line 3, after the ten fields of record 2: the line holds more "
        "than ten fields",
        "elements.csv:6:32: warning: line 6 ends with LF alone, which ends no field; the table needs CR LF line ends "
        "(1 such line feed)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.files.add("elements.csv", c.bytes);
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.plotted(), 0);
    EXPECT_EQ(run.console.errors, c.lines);
    // Only the first line, the failure itself, goes to the window.
    EXPECT_EQ(run.display.reasons, std::vector<std::string>{c.lines[0]});
  }
}

// Lines that end with LF alone are said once, as a warning, also when the
// table still reads: with its fields slid (a wrong chart), and with a comma
// before every line feed (a right one, that CR LF would break).
TEST(MainSequence, LinesEndingInLfAloneAreSaidOnceWhenTheTableStillReads) {
  std::vector<std::string> lines = {"Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year"};
  for (int k = 1; k <= 10; ++k) {
    lines.push_back("X," + std::to_string(100 + k) + "," + std::to_string(50 + k) + ",1,1,1,s,\"B-\",\"0+\",1950");
  }
  auto joined = [&](const std::string& line_end, const std::string& last_line_end) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + (&line == &lines.back() ? last_line_end : line_end);
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    bool all_drawn;
    std::string warning;
  } cases[] = {
      {"slid: nine records out of eleven lines, drawn wrong", joined("\n", "\n"), false,
       "elements.csv:1:53: warning: line 1 ends with LF alone, which ends no field; the table needs CR LF line ends "
       "(11 such line feeds)"},
      {"a comma before each line feed but the last", joined(",\n", "\n"), true,
       "elements.csv:1:54: warning: line 1 ends with LF alone, which ends no field; the table needs CR LF line ends "
       "(11 such line feeds)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.files.add("elements.csv", c.bytes);
    EXPECT_EQ(run.go(), 0);
    if (c.all_drawn) {
      EXPECT_EQ(run.plotted(), 10);
    } else {
      EXPECT_GT(run.plotted(), 0);
      EXPECT_LT(run.plotted(), 10);
    }
    EXPECT_EQ(run.console.errors, std::vector<std::string>{c.warning});
    EXPECT_TRUE(run.display.reasons.empty());  // a warning is no reason for an empty window
  }
  ProgramRun crlf;
  crlf.files.add("elements.csv", joined("\r\n", "\r\n"));
  EXPECT_EQ(crlf.go(), 0);
  EXPECT_EQ(crlf.plotted(), 10);
  EXPECT_TRUE(crlf.console.errors.empty());
}

// Without a table where the program looks, the line says where it looked and
// how to draw the table that comes with the program.
TEST(MainSequence, NoTableInTheCurrentDirectoryNamesItAndTheShippedTable) {
  const std::string shipped = "; the shipped chart: ornavel " + std::string(kShippedTable);
  const struct {
    const char* name;
    std::string directory;
    std::string diagnostic;
  } cases[] = {
      {"a home directory", "/home/ana", "ornavel: no elements.csv in /home/ana" + shipped},
      {"the root", "/", "ornavel: no elements.csv in /" + shipped},
      {"spaces and a control byte", "/tmp/my tables\t", "ornavel: no elements.csv in /tmp/my tables\\x09" + shipped},
      {"a directory that cannot be told", "", "ornavel: no elements.csv in the current directory" + shipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.files.in_directory(c.directory);
    EXPECT_EQ(run.go(), 0);
    EXPECT_TRUE(run.reached_prompt);
    EXPECT_EQ(run.plotted(), 0);
    EXPECT_EQ(run.console.out, "");
    ASSERT_EQ(run.console.errors.size(), 1u);
    EXPECT_EQ(run.console.errors[0], c.diagnostic);
  }
  // The program in the build tree, which the tests link, names the source
  // tree's table, a file that is there (the installed program names the
  // installed one: tests/e2e/package.sh).
  EXPECT_EQ(kShippedTable, std::string(ORNAVEL_SOURCE_DIR) + "/data/elements.csv");
  EXPECT_TRUE(std::ifstream(std::string(kShippedTable)).good()) << kShippedTable;
}

TEST(MainSequence, FailingOpenOrReadGoesToThePromptWithNothingPlotted) {
  const std::string table = kHeader + record(100, 50, "1", "s") + record(101, 51, "1", "s");
  for (ErrorNumber number : {err::kPermissionDenied, err::kPathFileAccess, err::kTooManyFiles}) {
    ProgramRun run;
    run.files.fail_open("elements.csv", number);
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.plotted(), 0);
    ASSERT_EQ(run.console.errors.size(), 1u);
    EXPECT_EQ(run.console.errors[0], "ornavel: elements.csv: " + std::string(error_message(number)));
  }
  for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{kHeader.size() + 3},
                               std::uint64_t{table.size() - 1}}) {
    ProgramRun run;
    run.files.add("elements.csv", MemoryInputFile(table).chunks_of(5).fail_at(offset, err::kPathFileAccess));
    EXPECT_EQ(run.go(), 0) << offset;
    EXPECT_TRUE(run.reached_prompt);
    EXPECT_EQ(run.plotted(), 0) << offset;
    ASSERT_EQ(run.console.errors.size(), 1u);
    EXPECT_NE(run.console.errors[0].find("Path/File access error"), std::string::npos);
  }
}

TEST(MainSequence, NoDisplayGivesTheFatalReportAndExitCode255) {
  for (bool terminal : {false, true}) {
    ProgramRun run;
    run.display = testing::NullDisplay(false);
    run.console.terminal = terminal;
    EXPECT_EQ(run.go(), 255);
    EXPECT_FALSE(run.reached_prompt);
    std::string expected = "\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n";
    if (terminal) expected += "\r\nHit any key to return to system\r\n";
    EXPECT_EQ(run.console.out, expected);
    EXPECT_EQ(run.keyboard.any_key_waits, terminal ? 1 : 0);
    EXPECT_EQ(run.console.pauses, terminal ? 1 : 0);
    EXPECT_TRUE(run.console.errors.empty());  // nothing said: no reason was given
  }
}

// The reason comes first, as one line on standard error; standard output
// holds the fatal report alone.
TEST(MainSequence, NoDisplaySaysWhyOnStandardError) {
  ProgramRun run;
  run.display = testing::NullDisplay(false, "DISPLAY is not set");
  EXPECT_EQ(run.go(), 255);
  EXPECT_EQ(run.console.out,
            "\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n");
  EXPECT_EQ(run.console.errors, std::vector<std::string>{"ornavel: cannot open a display: DISPLAY is not set"});
}

TEST(MainSequence, EndOfInputAtThePrompt) {
  {  // No table: the exit-prompt trap was taken, so the end of input is fatal.
    ProgramRun run;
    run.keyboard.keys.clear();
    EXPECT_EQ(run.go(), 255);
    EXPECT_EQ(run.console.out,
              "\r\nInput past end of file in line 200 of module ORNAVEL  at address 000F:0002\r\n");
  }
  {  // A good table: the failing answer line is skipped and the program ends.
    ProgramRun run;
    run.keyboard.keys.clear();
    run.files.add("elements.csv", kHeader + record(100, 50, "1", "s"));
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.console.out, "");
    EXPECT_EQ(run.pixel(50, 100), 15);
  }
}

TEST(MainSequence, BreakAtThePromptWritesBreakAfterTheTypedText) {
  for (bool terminal : {false, true}) {
    ProgramRun run;
    run.console.terminal = terminal;
    run.files.add("elements.csv", kHeader);
    run.keyboard = ScriptedKeyboard::typing("ab");
    run.keyboard.keys.push_back(KeyEvent::of(KeyKind::kCtrlC));
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.console.out, terminal ? "*Break*\r\nHit any key to return to system\r\n" : "*Break*");
    EXPECT_GE(run.keyboard.flushes, terminal ? 3 : 1);
    EXPECT_EQ(run.keyboard.any_key_waits, terminal ? 1 : 0);
  }
}

TEST(MainSequence, QuitEndsNormallyWithoutThePause) {
  ProgramRun run;
  run.console.terminal = true;
  run.keyboard.keys = {KeyEvent::of(KeyKind::kQuit)};
  EXPECT_EQ(run.go(), 0);
  EXPECT_EQ(run.console.out, "");
  EXPECT_EQ(run.keyboard.any_key_waits, 0);
}

// The file layer ends the reading with a quit when a terminate signal comes
// while it waits for bytes: the program ends at once, normally and quietly,
// with the table closed and nothing plotted, the prompt never reached.
TEST(MainSequence, AQuitWhileTheTableIsOpenedOrReadEndsTheProgramNormally) {
  struct QuittingFile final : InputFile {
    std::size_t reads = 0, quit_at;
    explicit QuittingFile(std::size_t at) : quit_at(at) {}
    std::size_t read(std::uint8_t* buffer, std::size_t capacity) override {
      if (reads++ == quit_at) throw QuitRequest{};
      const std::string bytes = record(100, 50, "1", "s");  // never ends otherwise
      const std::size_t n = std::min(capacity, bytes.size());
      std::copy_n(bytes.begin(), n, buffer);
      return n;
    }
  };
  struct QuittingFiles final : FileSystem {
    int quit_at;  // -1: at the opening
    int closes = 0;
    explicit QuittingFiles(int at) : quit_at(at) {}
    std::unique_ptr<InputFile> open_for_reading(std::string_view) override {
      if (quit_at < 0) throw QuitRequest{};
      return std::make_unique<QuittingFile>(static_cast<std::size_t>(quit_at));
    }
    std::unique_ptr<InputFile> open_path_for_reading(std::string_view path) override {
      return open_for_reading(path);
    }
    void close_all() override { ++closes; }
    std::string current_directory() const override { return "/home/ana"; }
  };
  for (int at : {-1, 0, 1, 50}) {
    SCOPED_TRACE(at);
    for (bool terminal : {false, true}) {
      ProgramRun run;
      run.console.terminal = terminal;
      QuittingFiles files(at);
      run.keyboard.on_first_wait = [&] { run.reached_prompt = true; };
      Devices devices{run.screen, run.display, run.keyboard, run.console, files};
      EXPECT_EQ(run_chart(devices), 0);
      EXPECT_FALSE(run.reached_prompt);
      EXPECT_EQ(run.keyboard.any_key_waits, 0);
      EXPECT_EQ(run.console.out, "");
      EXPECT_TRUE(run.console.errors.empty());
      EXPECT_EQ(files.closes, 1);
      EXPECT_FALSE(run.screen.in_chart_mode());
    }
  }
}

TEST(MainSequence, OnlyTheFirst5000RecordsAreDrawn) {
  std::string table = kHeader;
  for (int i = 0; i < 5000; ++i) table += record(150, 10, "1", "s");
  const std::string exact = table;
  table += record(151, 11, "1", "s");
  {
    ProgramRun run;
    run.files.add("elements.csv", exact);
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.pixel(10, 150), 15);
    EXPECT_TRUE(run.console.errors.empty());
  }
  {
    ProgramRun run;
    run.files.add("elements.csv", table);
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.pixel(10, 150), 15);
    EXPECT_EQ(run.pixel(11, 151), 0);
    ASSERT_EQ(run.console.errors.size(), 1u);
    EXPECT_EQ(run.console.errors[0], "elements.csv:5002:1: warning: 5001 records; only the first 5000 are drawn, not those from this line on");
  }
  {  // A malformed tail beyond the first 5000 still makes the table draw nothing.
    ProgramRun run;
    run.files.add("elements.csv", table + "X,1");
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.plotted(), 0);
  }
}

// A table named on the command line is opened by exactly that name, never
// elements.csv and never another letter case, and every diagnostic names it.
TEST(MainSequence, ANamedTableIsReadByExactlyItsNameAndNamedInDiagnostics) {
  const std::string good = kHeader + record(100, 50, "1", "s");
  {
    ProgramRun run;
    run.table.path = "tables/Mine.csv";
    run.files.add("elements.csv", kHeader + record(101, 51, "1", "s")).add("tables/Mine.csv", good);
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.pixel(50, 100), 15);
    EXPECT_EQ(run.pixel(51, 101), 0);
    EXPECT_TRUE(run.console.errors.empty());
    EXPECT_TRUE(run.outcome.table_read);
    EXPECT_EQ(run.outcome.records, 1);
  }
  const struct {
    const char* name;
    std::string path;
    std::string table;
    const char* diagnostic;
  } cases[] = {
      {"only another letter case", "tables/mine.csv", good, "ornavel: tables/mine.csv: File not found"},
      {"cut short", "tables/Mine.csv", good + "X,1", "tables/Mine.csv:3:4: error: record 2, field 3: Input past end of file"},
      {"header cut short", "tables/Mine.csv", "a,b", "tables/Mine.csv:1:4: error: header, field 3: Input past end of file"},
      {"a control byte in the name", "tables/Mine.csv\n", good, "ornavel: tables/Mine.csv\\x0A: File not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.table.path = c.path;
    run.files.add("elements.csv", good).add("tables/Mine.csv", c.table);
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.plotted(), 0);
    EXPECT_FALSE(run.outcome.table_read);
    ASSERT_EQ(run.console.errors.size(), 1u);
    EXPECT_EQ(run.console.errors[0], c.diagnostic);
  }
  {
    std::string many = kHeader;
    for (int i = 0; i < 5001; ++i) many += record(150, 10, "1", "s");
    ProgramRun run;
    run.table.path = "big.csv";
    run.files.add("big.csv", many);
    EXPECT_EQ(run.go(), 0);
    EXPECT_TRUE(run.outcome.table_read);
    EXPECT_EQ(run.outcome.records, 5001);
    ASSERT_EQ(run.console.errors.size(), 1u);
    EXPECT_EQ(run.console.errors[0], "big.csv:5002:1: warning: 5001 records; only the first 5000 are drawn, not those from this line on");
  }
}

}  // namespace
}  // namespace ornavel
