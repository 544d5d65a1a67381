// The whole program against hostile tables and a hostile file system: every
// way an open or a read can fail, interrupted and short reads, special files,
// huge fields and tables, tables that grow or shrink while they are read, and
// names that differ only in case. Whatever happens, the run ends at the exit
// prompt: either with the table drawn, or with nothing drawn and one line on
// standard error that says why; never with anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "program/shipped_table.hpp"
#include "program/main_sequence.hpp"
#include "chart/record_store.hpp"
#include "support/null_display.hpp"
#include "support/memory_files.hpp"
#include "platform/posix/posix_files.hpp"
#include "screen/chart_screen.hpp"
#include "support/fake_devices.hpp"
#include "support/temp_directory.hpp"

namespace ornavel {
namespace {

using testing::FakeConsole;
using testing::ScriptedKeyboard;
using Picture = std::array<std::uint8_t, ChartScreen::kWidth * ChartScreen::kHeight>;

const std::string kHeader = "Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n";

std::string record(int row, int column, const std::string& duration, const std::string& unit) {
  return "X," + std::to_string(row) + "," + std::to_string(column) + ",1,1," + duration + "," + unit +
         ",\"B-\",\"0+\",1950\r\n";
}

// A small table that draws four pixels, with a quoted field that holds a line end.
const std::string kTable = kHeader + record(100, 50, "1", "s") + record(101, 51, "-", "st") +
                           "X,102,52,1,1,0,un,\"a,\r\nb\",\"0+\",1950\r\n" + record(103, 53, "1", "h");

// What a run of the whole program leaves: the picture at the exit prompt, what
// it wrote, and how it ended.
struct Outcome {
  int exit_code = -1;
  bool reached_prompt = false;
  Picture picture{};
  std::string out;
  std::vector<std::string> errors;
};

Outcome run_program(FileSystem& files) {
  ChartScreen screen;
  testing::NullDisplay display(true);
  FakeConsole console;
  ScriptedKeyboard keyboard = ScriptedKeyboard::typing("\r");
  Outcome outcome;
  keyboard.on_first_wait = [&] {
    outcome.reached_prompt = true;
    std::copy(screen.pixels(), screen.pixels() + outcome.picture.size(), outcome.picture.begin());
  };
  Devices devices{screen, display, keyboard, console, files};
  outcome.exit_code = run_chart(devices);
  outcome.out = console.out;
  outcome.errors = console.errors;
  return outcome;
}

Outcome run_on_bytes(const std::string& table) {
  MemoryFileSystem files;
  files.add("elements.csv", table);
  return run_program(files);
}

// The picture when nothing is drawn: the title block and the input cursor.
const Picture& nothing_drawn() {
  static const Picture picture = [] {
    MemoryFileSystem none;
    return run_program(none).picture;
  }();
  return picture;
}

// Drawn as the plain table draws, quietly.
void expect_drawn_like(const Outcome& run, const Outcome& plain) {
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.reached_prompt);
  EXPECT_TRUE(run.picture == plain.picture) << "the picture differs";
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(run.errors, plain.errors);
}

// The reading failed: prompt, nothing drawn, one line on standard error that
// ends with the error's message, nothing on standard output, exit code 0. When
// no file of the table's name can be found, the line names the directory
// searched (the test's current one) and the table that comes with the program.
void expect_failed_reading(const Outcome& run, std::string_view message) {
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.reached_prompt);
  EXPECT_TRUE(run.picture == nothing_drawn()) << "something was drawn";
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(run.errors.size(), 1u);
  if (message == error_message(err::kFileNotFound)) {
    EXPECT_EQ(run.errors[0], "ornavel: no elements.csv in " + std::filesystem::current_path().string() +
                                 "; the shipped chart: ornavel " + std::string(kShippedTable));
    return;
  }
  // A place in the table as editors read it, or the table's name alone.
  static const std::regex kForm("^(elements\\.csv:[0-9]+:[0-9]+: error: |ornavel: elements\\.csv: )");
  EXPECT_TRUE(std::regex_search(run.errors[0], kForm)) << run.errors[0];
  EXPECT_TRUE(run.errors[0].ends_with(message)) << run.errors[0] << " does not end with " << message;
}

// ---------------------------------------------------------------------------
// A seam whose calls do what the test at hand says, the real call otherwise.

struct Seam {
  static inline std::function<int(const char*, int)> open;
  static inline std::function<ssize_t(int, void*, size_t)> read;
  static inline std::function<int(int)> is_directory;
  static inline std::function<bool(std::vector<std::string>&)> list_directory;

  static void reset() {
    open = SysCalls::real().open;
    read = SysCalls::real().read;
    is_directory = SysCalls::real().is_directory;
    list_directory = SysCalls::real().list_directory;
  }
  static const SysCalls& calls() {
    static const SysCalls seam{
        [](const char* path, int flags) { return open(path, flags); },
        [](int fd, void* buffer, size_t count) { return read(fd, buffer, count); },
        SysCalls::real().close,
        [](int fd) { return is_directory(fd); },
        [](std::vector<std::string>& names) { return list_directory(names); }};
    return seam;
  }
};

// Runs each test in a directory of its own, with the seam reset.
class HostileFiles : public testing::InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    Seam::reset();
  }
  void TearDown() override {
    Seam::reset();
    InTempDirectory::TearDown();
  }
  static Outcome run_posix() {
    PosixFileSystem files(Seam::calls());
    return run_program(files);
  }
};

// ---------------------------------------------------------------------------
// Opening.

TEST_F(HostileFiles, EveryErrnoOfAnOpenEndsAtThePromptWithItsMessage) {
  write_file("elements.csv", kTable);
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "File not found"},          {ENOTDIR, "Path not found"},         {EMFILE, "Too many files"},
      {ENFILE, "Too many files"},          {EACCES, "Path/File access error"},  {EPERM, "Path/File access error"},
      {EISDIR, "Path/File access error"},  {EROFS, "Path/File access error"},   {EAGAIN, "Permission denied"},
      {ETXTBSY, "Permission denied"},      {ELOOP, "File not found"},           {ENAMETOOLONG, "File not found"},
      {ENXIO, "File not found"},           {ENODEV, "File not found"},          {EOVERFLOW, "File not found"},
      {EFBIG, "File not found"},           {ENOMEM, "File not found"},          {EIO, "File not found"},
      {EFAULT, "File not found"},          {EINVAL, "File not found"},          {EBUSY, "File not found"},
      {EWOULDBLOCK, "Permission denied"},  {EDQUOT, "File not found"},          {EOPNOTSUPP, "File not found"},
  };
  for (const auto& [error, message] : cases) {
    SCOPED_TRACE(std::strerror(error));
    Seam::open = [error = error](const char*, int) {
      errno = error;
      return -1;
    };
    expect_failed_reading(run_posix(), message);
  }
}

TEST_F(HostileFiles, InterruptedOpensAreRetried) {
  write_file("elements.csv", kTable);
  int interrupts = 3;
  Seam::open = [&](const char* path, int flags) {
    if (interrupts-- > 0) {
      errno = EINTR;
      return -1;
    }
    return SysCalls::real().open(path, flags);
  };
  expect_drawn_like(run_posix(), run_on_bytes(kTable));
  EXPECT_LT(interrupts, 0);
}

// After the open: telling a directory from a file fails, or the directory
// cannot be listed while looking for the name in another letter case.
TEST_F(HostileFiles, FailingLookAtTheOpenedFileOrTheDirectoryEndsAtThePrompt) {
  write_file("elements.csv", kTable);
  for (int error : {EIO, EOVERFLOW, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    Seam::is_directory = [error](int) {
      errno = error;
      return -1;
    };
    const ErrorNumber number = open_error_number(error);
    expect_failed_reading(run_posix(), error_message(number));
  }
  Seam::reset();
  ASSERT_EQ(::rename("elements.csv", "ELEMENTS.CSV"), 0);
  for (int error : {EACCES, EIO, ENOMEM}) {
    Seam::list_directory = [error](std::vector<std::string>&) {
      errno = error;
      return false;
    };
    expect_failed_reading(run_posix(), "File not found");
  }
}

// ---------------------------------------------------------------------------
// Reading.

// The read that would deliver the byte at `fail_at` fails with `error`; reads
// before it deliver at most `chunk` bytes.
struct FailingReads {
  std::uint64_t fail_at;
  int error;
  std::size_t chunk;
  std::uint64_t position = 0;

  ssize_t operator()(int fd, void* buffer, size_t count) {
    if (position >= fail_at) {
      errno = error;
      return -1;
    }
    count = std::min<std::uint64_t>({count, chunk, fail_at - position});
    const ssize_t n = SysCalls::real().read(fd, buffer, count);
    if (n > 0) position += static_cast<std::uint64_t>(n);
    return n;
  }
};

TEST_F(HostileFiles, AReadFailingAtEveryByteOffsetEndsAtThePrompt) {
  write_file("elements.csv", kTable);
  const std::pair<int, const char*> errors[] = {
      {EIO, "Path/File access error"}, {EAGAIN, "Permission denied"},    {ENOLCK, "Permission denied"},
      {EBADF, "Path/File access error"}, {EISDIR, "Path/File access error"}, {EINVAL, "Path/File access error"}};
  for (const auto& [error, message] : errors) {
    // Every offset up to the end of the file: the read that would report the
    // end is needed too, so failing there fails the reading as well.
    for (std::uint64_t offset = 0; offset <= kTable.size(); ++offset) {
      SCOPED_TRACE(std::string(std::strerror(error)) + " at offset " + std::to_string(offset));
      Seam::read = FailingReads{offset, error, offset % 3 == 0 ? std::size_t{1} << 20 : offset % 7 + 1};
      expect_failed_reading(run_posix(), message);
      if (HasFailure()) return;
    }
  }
}

TEST_F(HostileFiles, InterruptedAndShortReadsChangeNothing) {
  std::ifstream fixture(ORNAVEL_FIXTURES "/small_chart.csv", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(table.empty());
  write_file("elements.csv", table);
  const Outcome plain = run_on_bytes(table);
  ASSERT_TRUE(plain.picture != nothing_drawn());
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int interrupted = 0;
    Seam::read = [&](int fd, void* buffer, size_t count) -> ssize_t {
      if (random() % 3 == 0) {  // a signal arrived before any byte was read
        ++interrupted;
        errno = EINTR;
        return -1;
      }
      return SysCalls::real().read(fd, buffer, std::min<size_t>(count, 1 + random() % (seed * 3)));
    };
    expect_drawn_like(run_posix(), plain);
    EXPECT_GT(interrupted, 0);
  }
}

// ---------------------------------------------------------------------------
// Special files named elements.csv.

TEST_F(HostileFiles, SpecialFilesUnderTheTablesName) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {"a directory", [] { ASSERT_EQ(::mkdir("elements.csv", 0755), 0); }, "Path/File access error"},
      {"a link to a directory", [] { ASSERT_EQ(::symlink("/", "elements.csv"), 0); }, "Path/File access error"},
      {"a dangling link", [] { ASSERT_EQ(::symlink("no-such-file", "elements.csv"), 0); }, "File not found"},
      {"a loop of links",
       [] {
         ASSERT_EQ(::symlink("elements.csv", "loop"), 0);
         ASSERT_EQ(::symlink("loop", "elements.csv"), 0);
       },
       "File not found"},
      {"an empty device", [] { ASSERT_EQ(::symlink("/dev/null", "elements.csv"), 0); },
       "header, field 1: Input past end of file"},
      {"an empty file", [] { write_file("elements.csv", ""); }, "header, field 1: Input past end of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system("rm -rf ./*"), 0);
    c.make();
    expect_failed_reading(run_posix(), c.message);
  }
}

// A FIFO is read until its writer closes it, however the bytes trickle in.
TEST_F(HostileFiles, AFifoIsReadUntilItsWriterCloses) {
  ASSERT_EQ(::mkfifo("elements.csv", 0600), 0);
  for (const bool cut_short : {false, true}) {
    SCOPED_TRACE(cut_short ? "writer stops inside a record" : "whole table");
    const std::string bytes = cut_short ? kTable + "X,1,2,3" : kTable;
    std::thread writer([&] {
      const int fd = ::open("elements.csv", O_WRONLY);
      ASSERT_GE(fd, 0);
      for (std::size_t at = 0; at < bytes.size(); at += 13) {
        const std::size_t n = std::min<std::size_t>(13, bytes.size() - at);
        ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      ::close(fd);
    });
    const Outcome run = run_posix();
    writer.join();
    if (cut_short) {
      expect_failed_reading(run, "record 5, field 5: Input past end of file");
    } else {
      expect_drawn_like(run, run_on_bytes(kTable));
    }
  }
}

// ---------------------------------------------------------------------------
// Tables that change while they are read.

TEST_F(HostileFiles, BytesAddedAfterTheEndWasMetAreNeverRead) {
  write_file("elements.csv", kTable);
  int reads_after_end = 0;
  bool ended = false;
  Seam::read = [&](int fd, void* buffer, size_t count) -> ssize_t {
    if (ended) ++reads_after_end;
    const ssize_t n = SysCalls::real().read(fd, buffer, count);
    if (n == 0 && !ended) {
      ended = true;
      std::ofstream("elements.csv", std::ios::binary | std::ios::app) << record(150, 150, "1", "s");
    }
    return n;
  };
  expect_drawn_like(run_posix(), run_on_bytes(kTable));
  EXPECT_TRUE(ended);
  EXPECT_EQ(reads_after_end, 0);
}

// The file is cut to `length` bytes once `trigger` bytes have been read: the
// program sees the bytes up to wherever its reading position then stood, or up
// to the new length if that is further, and behaves as for that table.
TEST_F(HostileFiles, ATableTruncatedWhileItIsReadReadsAsTheBytesThatRemained) {
  for (std::size_t trigger = 0; trigger < kTable.size(); trigger += 17) {
    for (std::size_t length = 0; length <= kTable.size(); length += 11) {
      SCOPED_TRACE("cut to " + std::to_string(length) + " after " + std::to_string(trigger) + " bytes");
      write_file("elements.csv", kTable);
      std::uint64_t position = 0;
      std::uint64_t seen = kTable.size();
      bool cut = false;
      Seam::read = [&](int fd, void* buffer, size_t count) -> ssize_t {
        const ssize_t n = SysCalls::real().read(fd, buffer, std::min<size_t>(count, 16));
        if (n > 0) position += static_cast<std::uint64_t>(n);
        if (!cut && position >= trigger) {
          cut = true;
          EXPECT_EQ(::truncate("elements.csv", static_cast<off_t>(length)), 0);
          seen = std::max<std::uint64_t>(position, length);
        }
        return n;
      };
      const Outcome run = run_posix();
      const Outcome expected = run_on_bytes(kTable.substr(0, seen));
      expect_drawn_like(run, expected);
      if (HasFailure()) return;
    }
  }
}

// ---------------------------------------------------------------------------
// Names that differ only in letter case: the exact name first, else the
// byte-wise smallest of the others. Each file draws a pixel of its own.

TEST_F(HostileFiles, NamesThatDifferOnlyInCase) {
  const std::pair<const char*, int> files[] = {{"elements.csv", 10}, {"ELEMENTS.CSV", 20}, {"Elements.Csv", 30}};
  auto table_of = [](int column) { return kHeader + record(120, column, "1", "s"); };
  struct Case {
    std::vector<int> present;  // indices into files
    int read;                  // the one whose table is drawn, -1: none
  };
  const Case cases[] = {{{1}, 1}, {{2}, 2}, {{0, 1, 2}, 0}, {{0, 2}, 0}, {{1, 2}, 1}, {{}, -1}};
  for (const Case& c : cases) {
    ASSERT_EQ(std::system("rm -rf ./*"), 0);
    std::string names;
    for (int i : c.present) {
      write_file(files[i].first, table_of(files[i].second));
      names += std::string(files[i].first) + " ";
    }
    SCOPED_TRACE("present: " + names);
    write_file("elements.csv.bak", table_of(40));
    write_file("elements.cs", table_of(50));
    const Outcome run = run_posix();
    if (c.read < 0) {
      expect_failed_reading(run, "File not found");
    } else {
      expect_drawn_like(run, run_on_bytes(table_of(files[c.read].second)));
    }
  }
}

// ---------------------------------------------------------------------------
// Sizes: a field of a gibibyte and ten million records, made on the fly.

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(HugeTables, AGibibyteDurationFieldIsReadWholeInLittleMemory) {
  // The duration text is 1.5 followed by a gibibyte of zeros: its value is
  // taken from its first bytes, and the pixel gets the grey of 1.5 s.
  MemoryFileSystem files;
  files.add("elements.csv", MemoryInputFile(std::vector<MemoryInputFile::Piece>{
                                {kHeader + "X,60,70,1,1,1.5", 1},
                                {"0", std::uint64_t{1} << 30},
                                {",s,x,y,z\r\n" + record(61, 71, "1", "h"), 1}}));
  const long before = peak_rss_kib();
  const Outcome run = run_program(files);
  EXPECT_LT(peak_rss_kib() - before, 64 * 1024) << "KiB more at the peak";
  expect_drawn_like(run, run_on_bytes(kHeader + record(60, 70, "1.5", "s") + record(61, 71, "1", "h")));
}

// Ten million records take a second here, but half a minute in an unoptimised
// build with AddressSanitizer; there a million show the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kManyRecords = 1'000'000;
#else
constexpr std::uint64_t kManyRecords = 10'000'000;
#endif

TEST(HugeTables, MillionsOfRecordsAreReadAndTheFirst5000Drawn) {
  // 5000 records that draw, then ten-field records of empty fields.
  std::string first;
  for (int k = 0; k < RecordStore::kCapacity; ++k) first += record(k % 150 + 40, k % 320, "1", "ms");
  constexpr std::uint64_t kRecords = kManyRecords;
  MemoryFileSystem files;
  files.add("elements.csv", MemoryInputFile(std::vector<MemoryInputFile::Piece>{
                                {kHeader + first, 1}, {",,,,,,,,,\r", kRecords - RecordStore::kCapacity}}));
  const Outcome run = run_program(files);
  const Outcome expected = run_on_bytes(kHeader + first);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.picture == expected.picture);
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_EQ(run.errors[0], "elements.csv:5002:1: warning: " + std::to_string(kRecords) +
                              " records; only the first 5000 are drawn, not those from this line on");
}

}  // namespace
}  // namespace ornavel
