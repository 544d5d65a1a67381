// Opening and reading the table on the real file system, and every failure of
// the system calls through the seam.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_files.hpp"
#include "platform/posix/posix_signals.hpp"
#include "runctl/trap.hpp"
#include "support/temp_directory.hpp"

namespace ornavel {
namespace {

class TempDirectory : public testing::InTempDirectory {
 protected:
  static std::string read_all(FileSystem& files, std::string_view name) {
    auto file = files.open_for_reading(name);
    std::string bytes;
    std::uint8_t buffer[7];
    while (std::size_t n = file->read(buffer, sizeof buffer)) bytes.append(buffer, buffer + n);
    return bytes;
  }
  static ErrorNumber open_error(FileSystem& files, std::string_view name) {
    try {
      files.open_for_reading(name);
    } catch (const RaisedError& e) {
      return e.number();
    }
    return 0;
  }
};

TEST_F(TempDirectory, ExactNameWinsOverOtherCases) {
  write_file("ELEMENTS.CSV", "upper");
  write_file("elements.csv", "exact");
  PosixFileSystem files;
  EXPECT_EQ(read_all(files, "elements.csv"), "exact");
}

TEST_F(TempDirectory, OtherCaseIsFoundAndTheBytewiseSmallestWins) {
  write_file("Elements.Csv", "mixed");
  write_file("ELEMENTS.CSV", "upper");
  PosixFileSystem files;
  EXPECT_EQ(read_all(files, "elements.csv"), "upper");  // 'E','L' < 'E','l'
}

TEST_F(TempDirectory, MissingFileAndDirectoryName) {
  PosixFileSystem files;
  EXPECT_EQ(open_error(files, "elements.csv"), err::kFileNotFound);
  ASSERT_EQ(::mkdir("elements.csv", 0755), 0);
  EXPECT_EQ(open_error(files, "elements.csv"), err::kPathFileAccess);
}

TEST_F(TempDirectory, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_file("elements.csv", "x");
  ASSERT_EQ(::chmod("elements.csv", 0), 0);
  PosixFileSystem files;
  EXPECT_EQ(open_error(files, "elements.csv"), err::kPathFileAccess);
}

// A table named by its path: exactly that file, relative or absolute, never
// another letter case; a missing directory on the way is "Path not found".
TEST_F(TempDirectory, APathIsOpenedExactly) {
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  write_file("sub/Table.csv", "in sub");
  write_file("plain", "a file, not a directory");
  PosixFileSystem files;
  auto read_path = [&](const std::string& path) {
    auto file = files.open_path_for_reading(path);
    std::string bytes;
    std::uint8_t buffer[7];
    while (std::size_t n = file->read(buffer, sizeof buffer)) bytes.append(buffer, buffer + n);
    return bytes;
  };
  EXPECT_EQ(read_path("sub/Table.csv"), "in sub");
  EXPECT_EQ(read_path("./sub/../sub/Table.csv"), "in sub");
  EXPECT_EQ(read_path(dir_ + "/sub/Table.csv"), "in sub");

  auto error_of = [&](const std::string& path) -> ErrorNumber {
    try {
      files.open_path_for_reading(path);
    } catch (const RaisedError& e) {
      return e.number();
    }
    return 0;
  };
  const std::pair<const char*, ErrorNumber> cases[] = {
      {"sub/table.csv", err::kFileNotFound},     // no search by letter case
      {"SUB/Table.csv", err::kPathNotFound},     // nor for the directory
      {"nowhere/Table.csv", err::kPathNotFound},
      {"nowhere/deeper/Table.csv", err::kPathNotFound},
      {"plain/Table.csv", err::kPathNotFound},   // through a file
      {"missing.csv", err::kFileNotFound},
      {"/missing.csv", err::kFileNotFound},      // in the root directory
      {"sub", err::kPathFileAccess},             // a directory
      {"sub/", err::kPathFileAccess},
  };
  for (auto [path, number] : cases) EXPECT_EQ(error_of(path), number) << path;
}

// A seam whose open and read fail as a test says.
struct Faults {
  static inline int open_errno = 0;
  static inline int read_errno = 0;
  static inline int interrupts = 0;  // EINTR before each real read
  static inline int pending = 0;
};

int faulty_open(const char* path, int flags) {
  if (Faults::open_errno != 0) {
    errno = Faults::open_errno;
    return -1;
  }
  return SysCalls::real().open(path, flags);
}

ssize_t faulty_read(int fd, void* buffer, size_t count) {
  if (Faults::pending > 0) {
    --Faults::pending;
    errno = EINTR;
    return -1;
  }
  Faults::pending = Faults::interrupts;
  if (Faults::read_errno != 0) {
    errno = Faults::read_errno;
    return -1;
  }
  return SysCalls::real().read(fd, buffer, count > 3 ? 3 : count);
}

const SysCalls kFaulty{faulty_open, faulty_read, SysCalls::real().close, SysCalls::real().is_directory,
                       SysCalls::real().list_directory};

TEST_F(TempDirectory, OpenErrnoBecomesTheErrorNumber) {
  write_file("elements.csv", "x");
  const std::pair<int, ErrorNumber> cases[] = {
      {ENOENT, err::kFileNotFound},    {ENOTDIR, err::kPathNotFound},   {EMFILE, err::kTooManyFiles},
      {ENFILE, err::kTooManyFiles},    {EACCES, err::kPathFileAccess},  {EPERM, err::kPathFileAccess},
      {EISDIR, err::kPathFileAccess},  {EAGAIN, err::kPermissionDenied}, {ETXTBSY, err::kPermissionDenied},
      {ELOOP, err::kFileNotFound},     {ENAMETOOLONG, err::kFileNotFound}, {EIO, err::kFileNotFound},
  };
  for (auto [error, number] : cases) {
    Faults::open_errno = error;
    PosixFileSystem files(kFaulty);
    EXPECT_EQ(open_error(files, "elements.csv"), number) << error;
  }
  Faults::open_errno = 0;
}

TEST_F(TempDirectory, ReadErrnoBecomesTheErrorNumberAndInterruptsAreRetried) {
  write_file("elements.csv", "0123456789");
  PosixFileSystem files(kFaulty);
  Faults::interrupts = 2;
  EXPECT_EQ(read_all(files, "elements.csv"), "0123456789");
  Faults::interrupts = 0;
  const std::pair<int, ErrorNumber> cases[] = {
      {EIO, err::kPathFileAccess}, {EISDIR, err::kPathFileAccess}, {EAGAIN, err::kPermissionDenied}};
  for (auto [error, number] : cases) {
    auto file = files.open_for_reading("elements.csv");
    Faults::read_errno = error;
    std::uint8_t buffer[4];
    try {
      file->read(buffer, sizeof buffer);
      ADD_FAILURE() << "read did not fail";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.number(), number) << error;
    }
    Faults::read_errno = 0;
  }
}

TEST(CaseInsensitiveMatch, FoldsAsciiLettersOnly) {
  EXPECT_EQ(case_insensitive_match({"a", "ELEMENTS.csv", "elements.cs"}, "elements.csv"), "ELEMENTS.csv");
  EXPECT_EQ(case_insensitive_match({"elements_csv", "\xC9LEMENTS.CSV"}, "elements.csv"), "");
}


// ===========================================================================
// Tables that never end, and the requests that end their reading. Each case
// runs in a child process of its own, with the signal handlers fresh and at
// most five seconds to live (SIGALRM ends it): a reading that cannot be
// stopped fails the case instead of hanging the test.

namespace never_ending {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum Ending : int { kQuit = 10, kEnded = 11, kError = 12, kWrong = 13 };

int read_to_the_end(PosixFileSystem& files) {
  try {
    auto file = files.open_for_reading("elements.csv");
    std::uint8_t buffer[4096];
    while (file->read(buffer, sizeof buffer) > 0) {
    }
    return kEnded;
  } catch (const QuitRequest&) {
    return kQuit;
  } catch (const RaisedError&) {
    return kError;
  }
}

// Sends `number` to this process after `delay`, from another thread.
void send_later(int number, milliseconds delay) {
  std::thread([number, delay] {
    std::this_thread::sleep_for(delay);
    ::kill(::getpid(), number);
  }).detach();
}

struct CountingHook final : ReadWaitHook {
  int fd = -1;
  int calls = 0;
  int extra_fd() override { return fd; }
  void service() override { ++calls; }
};

enum class Table { kFifoWithoutWriter, kSilentFifo, kZero, kFull };

// Makes elements.csv of the given kind in the current directory.
void make_table(Table table) {
  ::unlink("elements.csv");
  switch (table) {
    case Table::kFifoWithoutWriter:
      if (::mkfifo("elements.csv", 0600) != 0) ::_exit(kWrong);
      break;
    case Table::kSilentFifo:
      if (::mkfifo("elements.csv", 0600) != 0) ::_exit(kWrong);
      // A writer that never writes (read and write: opening does not wait).
      if (::open("elements.csv", O_RDWR) < 0) ::_exit(kWrong);
      break;
    case Table::kZero:
      if (::symlink("/dev/zero", "elements.csv") != 0) ::_exit(kWrong);
      break;
    case Table::kFull:
      if (::symlink("/dev/full", "elements.csv") != 0) ::_exit(kWrong);
      break;
  }
}

// The start of a child's case: five seconds to live, no core files, fresh handlers.
void start_child() {
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::alarm(5);
  if (!signals::install().empty()) ::_exit(kWrong);
}

struct EndCase {
  const char* name;
  Table table;
  int signal;
  bool hook;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndedBySignal : public TempDirectory, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndedBySignal, TheReadingEndsWithAQuit) {
  const EndCase& c = GetParam();
  EXPECT_EXIT(
      {
        start_child();
        make_table(c.table);
        CountingHook hook;
        PosixFileSystem files(SysCalls::real(), c.hook ? &hook : nullptr);
        send_later(c.signal, milliseconds(150));
        ::_exit(read_to_the_end(files));
      },
      ::testing::ExitedWithCode(kQuit), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tables, EndedBySignal,
    ::testing::Values(EndCase{"FifoWithoutWriterTerm", Table::kFifoWithoutWriter, SIGTERM, false},
                    EndCase{"FifoWithoutWriterHupHook", Table::kFifoWithoutWriter, SIGHUP, true},
                    EndCase{"SilentFifoTerm", Table::kSilentFifo, SIGTERM, false},
                    EndCase{"SilentFifoTermHook", Table::kSilentFifo, SIGTERM, true},
                    EndCase{"SilentFifoHup", Table::kSilentFifo, SIGHUP, false},
                    EndCase{"ZeroTerm", Table::kZero, SIGTERM, false},
                    EndCase{"ZeroHupHook", Table::kZero, SIGHUP, true},
                    EndCase{"FullTerm", Table::kFull, SIGTERM, false},
                    EndCase{"FullTermHook", Table::kFull, SIGTERM, true}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGINTs while the table is read: kept as Ctrl-C keys, unless a later one
// comes a second or more after the first, which ends the reading as SIGTERM
// does. A silent FIFO whose writer finally writes a byte and goes away.
struct InterruptCase {
  const char* name;
  std::vector<int> at_ms;  // when each SIGINT is sent
  int ending;
  int remembered;  // SIGINTs still to be read as keys
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class Interrupts : public TempDirectory, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupts, FirstIsKeptALateSecondEndsTheReading) {
  const InterruptCase& c = GetParam();
  EXPECT_EXIT(
      {
        start_child();
        if (::mkfifo("elements.csv", 0600) != 0) ::_exit(kWrong);
        const int writer = ::open("elements.csv", O_RDWR);
        std::thread([&c, writer] {
          const auto start = Clock::now();
          for (int at : c.at_ms) {
            std::this_thread::sleep_until(start + milliseconds(at));
            ::kill(::getpid(), SIGINT);
          }
          std::this_thread::sleep_until(start + milliseconds(2500));
          [[maybe_unused]] ssize_t n = ::write(writer, "x", 1);
          ::close(writer);  // the only writer gone: the end of the table
        }).detach();
        PosixFileSystem files;
        const int ending = read_to_the_end(files);
        ::_exit(ending == c.ending && signals::pending_interrupts() == c.remembered ? ending : kWrong);
      },
      ::testing::ExitedWithCode(c.ending), "");
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, Interrupts,
    ::testing::Values(InterruptCase{"One", {100}, kEnded, 1},
                    InterruptCase{"TwoClose", {100, 300}, kEnded, 2},
                    InterruptCase{"ManyClose", {100, 150, 200, 250, 300, 450, 600}, kEnded, 7},
                    InterruptCase{"SecondASecondLater", {100, 1500}, kQuit, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook is called while the reading waits and while it runs long, and at
// once whenever its descriptor is readable.
TEST_F(TempDirectory, TheWaitHookIsCalledWhileTheTableIsRead) {
  for (const Table table : {Table::kSilentFifo, Table::kZero}) {
    EXPECT_EXIT(
        {
          start_child();
          make_table(table);
          CountingHook hook;
          PosixFileSystem files(SysCalls::real(), &hook);
          send_later(SIGTERM, milliseconds(700));
          const int ending = read_to_the_end(files);
          // Every 100 ms: some six calls, at least three even on a busy machine.
          ::_exit(ending == kQuit && hook.calls >= 3 && hook.calls <= 20 ? ending : kWrong);
        },
        ::testing::ExitedWithCode(kQuit), "");
  }
  EXPECT_EXIT(
      {
        start_child();
        make_table(Table::kSilentFifo);
        int ends[2];
        if (::pipe(ends) != 0 || ::write(ends[1], "x", 1) != 1) ::_exit(kWrong);
        CountingHook hook;
        hook.fd = ends[0];  // readable, never emptied: the wait returns for it each time
        PosixFileSystem files(SysCalls::real(), &hook);
        send_later(SIGTERM, milliseconds(300));
        const int ending = read_to_the_end(files);
        ::_exit(ending == kQuit && hook.calls > 100 ? ending : kWrong);
      },
      ::testing::ExitedWithCode(kQuit), "");
}

TEST_F(TempDirectory, ATerminateRequestBeforeTheOpeningEndsItAtOnce) {
  write_file("elements.csv", "whatever");
  EXPECT_EXIT(
      {
        start_child();
        ::raise(SIGTERM);
        PosixFileSystem files;
        ::_exit(read_to_the_end(files));
      },
      ::testing::ExitedWithCode(kQuit), "");
}

// Started with standard input closed, the table must not take descriptor 0.
TEST_F(TempDirectory, TheTableNeverTakesAStandardDescriptor) {
  write_file("elements.csv", "0123456789");
  EXPECT_EXIT(
      {
        start_child();
        ::close(0);
        PosixFileSystem files;
        auto file = files.open_for_reading("elements.csv");
        const bool zero_free = ::fcntl(0, F_GETFD) == -1 && errno == EBADF;
        std::uint8_t buffer[16];
        const std::size_t n = file->read(buffer, sizeof buffer);
        ::_exit(zero_free && n == 10 ? kEnded : kWrong);
      },
      ::testing::ExitedWithCode(kEnded), "");
}

// A FIFO opens at once, without a writer, and is read once one comes.
TEST_F(TempDirectory, AFifoOpensWithoutAWriterAndIsReadWhenOneComes) {
  ASSERT_EQ(::mkfifo("elements.csv", 0600), 0);
  PosixFileSystem files;
  auto file = files.open_for_reading("elements.csv");
  std::thread writer([] {
    std::this_thread::sleep_for(milliseconds(50));
    const int fd = ::open("elements.csv", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
  });
  std::string bytes;
  std::uint8_t buffer[8];
  while (std::size_t n = file->read(buffer, sizeof buffer)) bytes.append(buffer, buffer + n);
  writer.join();
  EXPECT_EQ(bytes, "abc");
}

}  // namespace never_ending

}  // namespace
}  // namespace ornavel
