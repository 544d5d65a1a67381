#pragma once
// The data table on a real file system. System calls go through a small seam
// so tests can make any of them fail with any errno.
#include <sys/types.h>

#include <string>
#include <vector>

#include "devices/files.hpp"
#include "runctl/error.hpp"

namespace ornavel {

struct SysCalls {
  int (*open)(const char* path, int flags);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  int (*close)(int fd);
  // 1 when `fd` is a directory, 0 when not, -1 with errno on failure.
  int (*is_directory)(int fd);
  // The names in the current directory; false with errno on failure.
  bool (*list_directory)(std::vector<std::string>& names);

  static const SysCalls& real();
};

// The error number for an open (or a read) that failed with `error`.
ErrorNumber open_error_number(int error);
ErrorNumber read_error_number(int error);

// Among `names`, the one to open for `wanted` when no file has exactly that
// name: equal without regard to ASCII letter case, the byte-wise smallest of
// several. Empty when there is none.
std::string case_insensitive_match(const std::vector<std::string>& names, const std::string& wanted);

// What the reading of the table keeps going while it waits for bytes or runs
// long: the window. service() is called at least every kReadWaitServiceMs of
// reading and whenever extra_fd() (the display's connection, -1 for none) is
// readable; it may throw QuitRequest (the window was closed) or raise an error.
class ReadWaitHook {
 public:
  virtual ~ReadWaitHook() = default;
  virtual int extra_fd() = 0;
  virtual void service() = 0;
};
inline constexpr int kReadWaitServiceMs = 100;

// A second SIGINT at least this long after the first, while the table is
// still read, ends the program as SIGTERM does: a first one is kept as the
// Ctrl-C key for the prompt, which a table that never ends never reaches.
inline constexpr int kSecondInterruptAfterMs = 1000;

// Opening never blocks (a FIFO without a writer opens at once); reading waits
// with poll() on the table, the signal pipe and the hook's descriptor. A
// SIGTERM or SIGHUP while the table is opened or read, or a second SIGINT as
// above, throws QuitRequest: the program ends normally at once, even on a
// table that never ends (a silent FIFO, /dev/zero).
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(const SysCalls& calls = SysCalls::real(), ReadWaitHook* hook = nullptr)
      : calls_(calls), hook_(hook) {}
  ~PosixFileSystem() override { close_all(); }

  std::unique_ptr<InputFile> open_for_reading(std::string_view name) override;
  std::unique_ptr<InputFile> open_path_for_reading(std::string_view path) override;
  void close_all() override;
  std::string current_directory() const override;

 private:
  int open_retrying(const std::string& path, int flags) const;
  // Keeps `fd` (an opened path) as the table, unless it is a directory.
  std::unique_ptr<InputFile> adopt(int fd);

  const SysCalls& calls_;
  ReadWaitHook* hook_;
  std::vector<int> open_fds_;
};

}  // namespace ornavel
