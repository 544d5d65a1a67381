// --export in memory: the picture handed to the file writer is the one the
// window would show at the prompt, and every failure is one line and status 1.
#include "program/export.hpp"
#include "program/shipped_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/chart_screen.hpp"
#include "support/fake_devices.hpp"
#include "support/memory_files.hpp"
#include "support/null_display.hpp"

namespace ornavel {
namespace {

// Runs the export against files in memory and a writer that records instead of saving, then looks
// at the status, the console and what the writer received. For the successful case the same table
// is run a second time through run_chart, and the picture at its prompt must match the exported
// one in pixels and palette. The three records of this table give one pixel each of a timed, a
// stable and an unknown half-life, so the comparison does not rest on an empty picture.
const std::string kTable =
    "Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n"
    "A,100,50,1,1,1,s,,,\r\n"
    "B,101,51,1,1,-,st,,,\r\n"
    "C,102,52,1,1,0,un,,,\r\n";

// Holds its own copies of the pixels and the palette, since a FrameView only points at them and
// the test looks after the export has returned.
struct Written {
  std::string path;
  int scale = 0;
  PictureFiles::Existing existing{};
  std::vector<std::uint8_t> pixels;
  std::array<Rgb6, 256> palette{};
};

// Keeps what it was asked to write; fails with `refuse` when that is set.
class RecordingPictures final : public PictureFiles {
 public:
  bool write_png(const std::string& path, const FrameView& frame, int scale, Existing existing,
                 std::string& failure) override {
    // With refuse set the call fails before anything is stored, so written stays empty just as if
    // no picture had been asked for.
    if (!refuse.empty()) {
      failure = refuse;
      return false;
    }
    // One byte a pixel, 320 * 200 = 64000 in all. The palette starts empty here and is filled by
    // the next statement.
    Written w{path, scale, existing, std::vector<std::uint8_t>(frame.pixels, frame.pixels + 320 * 200), {}};
    std::copy(frame.palette, frame.palette + 256, w.palette.begin());
    written.push_back(std::move(w));
    return true;
  }
  // The export has a path from its request, so a call that would choose a new name is itself a
  // test failure.
  std::string save_new(const std::string&, const FrameView&, std::string&) override {
    ADD_FAILURE() << "the export names its own file";
    return {};
  }
  std::string save_new_file(const std::string&, std::span<const std::uint8_t>, std::string&) override {
    ADD_FAILURE() << "the export names its own file";
    return {};
  }
  bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, Existing existing,
                  std::string& failure) override {
    if (!refuse.empty()) {
      failure = refuse;
      return false;
    }
    files.push_back({path, existing, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    return true;
  }
  struct File {
    std::string path;
    Existing existing{};
    std::vector<std::uint8_t> bytes;
  };
  std::vector<File> files;
  std::vector<Written> written;
  std::string refuse;
};

// The picture at the prompt as the window's run shows it.
Written window_picture(MemoryFileSystem& files, const TableChoice& table) {
  ChartScreen screen;
  testing::NullDisplay display;
  testing::FakeConsole console;
  // A single Enter is all the prompt gets, which lets the run finish. The picture is taken
  // earlier, at the first wait for a key, while the prompt is still on the screen.
  testing::ScriptedKeyboard keyboard({KeyEvent::of(KeyKind::kEnter)});
  Written seen;
  keyboard.on_first_wait = [&] {
    seen.pixels.assign(screen.pixels(), screen.pixels() + 320 * 200);
    seen.palette = screen.palette();
  };
  Devices devices{screen, display, keyboard, console, files};
  run_chart(devices, {.table = table});
  return seen;
}

RunRequest export_request(std::string picture, int scale, std::string table = "") {
  RunRequest request;
  request.mode = RunRequest::Mode::kExport;
  request.picture = std::move(picture);
  request.scale = scale;
  request.table.path = std::move(table);
  return request;
}

TEST(Export, WritesThePictureTheWindowShowsAtThePrompt) {
  for (const std::string table : {"", "tables/t.csv"}) {
    SCOPED_TRACE(table);
    MemoryFileSystem files;
    // An empty path in the request means elements.csv, so the table has to be stored under that
    // name.
    files.add(table.empty() ? "elements.csv" : table, kTable);
    testing::FakeConsole console;
    RecordingPictures pictures;
    EXPECT_EQ(run_export(export_request("out/c.png", 3, table), files, console, pictures), 0);
    ASSERT_EQ(pictures.written.size(), 1u);
    const Written& w = pictures.written[0];
    EXPECT_EQ(w.path, "out/c.png");
    EXPECT_EQ(w.scale, 3);
    EXPECT_EQ(w.existing, PictureFiles::Existing::kReplace);
    // This is checked before window_picture runs on the same file system, because that run could
    // add to the count.
    EXPECT_EQ(files.close_all_calls(), 1);  // the table is closed as at every end
    const Written shown = window_picture(files, TableChoice{table});
    EXPECT_EQ(w.pixels, shown.pixels);
    EXPECT_EQ(w.palette, shown.palette);
    // Not trivially so: the records, the title block and the input cursor are in it.
    EXPECT_EQ(w.pixels[100 * 320 + 50], 15);
    EXPECT_EQ(w.pixels[101 * 320 + 51], 63);
    EXPECT_EQ(w.pixels[102 * 320 + 52], 255);
    // Text rows are 8 pixels high and count from 1, so row 21 starts at pixel row 20 * 8 = 160.
    EXPECT_EQ(w.pixels[160 * 320 + 0], 63);  // the cursor's cell, row 21, column 1
    EXPECT_EQ(w.palette[255], (Rgb6{63, 0, 0}));
    EXPECT_EQ(console.out, "");
    EXPECT_TRUE(console.errors.empty());
  }
}

TEST(Export, ATableWithMoreThan5000RecordsIsWrittenWithItsWarning) {
  std::string table = kTable;
  for (int i = 0; i < 5000; ++i) table += "D,150,10,1,1,1,s,,,\r\n";
  MemoryFileSystem files;
  files.add("elements.csv", table);
  testing::FakeConsole console;
  RecordingPictures pictures;
  EXPECT_EQ(run_export(export_request("c.png", 1), files, console, pictures), 0);
  EXPECT_EQ(pictures.written.size(), 1u);
  ASSERT_EQ(console.errors.size(), 1u);
  EXPECT_EQ(console.errors[0], "elements.csv:5002:1: warning: 5003 records; only the first 5000 are drawn, not those from this line on");
}

// A table that cannot be read gives no picture at all: its own line says why.
TEST(Export, FailuresWriteNothingAndSayWhyInOneLine) {
  struct Case {
    const char* name;
    std::string table_path;  // in the request
    std::string bytes;       // at tables/t.csv; empty: no file
    std::string refuse;      // the writer's failure
    std::string line;
  };
  const Case cases[] = {
      {"no table", "tables/t.csv", "", "", "ornavel: tables/t.csv: File not found"},
      {"no elements.csv", "", "", "",
       "ornavel: no elements.csv in /home/ana; the shipped chart: ornavel " + std::string(kShippedTable)},
      {"a table cut short", "tables/t.csv", kTable + "X,1", "", "tables/t.csv:5:4: error: record 4, field 3: Input past end of file"},
      {"the writer fails", "tables/t.csv", kTable, "cannot write: No space left on device",
       "ornavel: out\\x0A.png: cannot write: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    // Without bytes no file is added, which is how the first two cases get a table that does not
    // exist.
    if (!c.bytes.empty()) files.add("tables/t.csv", c.bytes);
    testing::FakeConsole console;
    RecordingPictures pictures;
    pictures.refuse = c.refuse;
    // The path holds a line break on purpose. The message has to show it as \x0A, or the error
    // would spread over two lines.
    EXPECT_EQ(run_export(export_request("out\n.png", 2, c.table_path), files, console, pictures), 1);
    // In the first three cases the writer would accept a picture, so an empty list shows that none
    // was handed to it.
    EXPECT_TRUE(pictures.written.empty());
    EXPECT_EQ(console.out, "");
    ASSERT_EQ(console.errors.size(), 1u);
    EXPECT_EQ(console.errors[0], c.line);
  }
}

}  // namespace
}  // namespace ornavel
