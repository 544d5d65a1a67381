// Opening and reading the table on the real file system, and every failure of
// the system calls through the seam.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_files.hpp"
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

}  // namespace
}  // namespace ornavel
