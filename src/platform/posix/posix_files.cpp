#include "platform/posix/posix_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/posix/posix_descriptors.hpp"
#include "platform/posix/posix_signals.hpp"
#include "runctl/trap.hpp"

namespace ornavel {
namespace {

int real_open(const char* path, int flags) { return ::open(path, flags); }
ssize_t real_read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
int real_close(int fd) { return ::close(fd); }

int real_is_directory(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  return S_ISDIR(info.st_mode) ? 1 : 0;
}

bool real_list_directory(std::vector<std::string>& names) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return false;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equal_folded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

using Clock = std::chrono::steady_clock;
constexpr auto kServiceEvery = std::chrono::milliseconds(kReadWaitServiceMs);

// The requests that end the program while the table is opened or read.
void check_requests() {
  if (signals::quit_requested() ||
      signals::interrupt_spread() >= std::chrono::milliseconds(kSecondInterruptAfterMs)) {
    throw QuitRequest{};
  }
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(const SysCalls& calls, int fd, ReadWaitHook* hook)
      : calls_(calls), fd_(fd), hook_(hook), serviced_(Clock::now()) {}

  std::size_t read(std::uint8_t* buffer, std::size_t capacity) override {
    for (;;) {
      check_requests();
      // A table that always has bytes (a huge file, /dev/zero) still lets the
      // window be drawn.
      if (hook_ != nullptr && Clock::now() - serviced_ >= kServiceEvery) service();
      if (!wait_readable()) continue;
      ssize_t n = calls_.read(fd_, buffer, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      raise_error(read_error_number(errno));
    }
  }

 private:
  void service() {
    serviced_ = Clock::now();
    hook_->service();
  }

  // Sleeps until the table can be read (true), or a signal, the hook's
  // descriptor or the hook's time came first (false).
  bool wait_readable() {
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {fd_, POLLIN, 0};
    const int wake = signals::wake_fd();
    if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
    const int extra = hook_ != nullptr ? hook_->extra_fd() : -1;
    if (extra >= 0) fds[count++] = {extra, POLLIN, 0};

    int timeout_ms = -1;
    if (hook_ != nullptr) {
      const auto left = kServiceEvery - (Clock::now() - serviced_);
      timeout_ms = static_cast<int>(
          std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    } else if (wake < 0) {
      timeout_ms = 50;  // without the signal pipe a signal could go unseen
    }
    const int ready = ::poll(fds, count, timeout_ms);
    if (ready < 0) return false;  // EINTR: the loop looks at the requests again
    if (ready == 0) {
      if (hook_ != nullptr) service();
      return false;
    }
    for (nfds_t i = 1; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == wake) {
        signals::drain_wake();
      } else {
        service();
      }
    }
    // POLLIN, POLLHUP, POLLERR, POLLNVAL: the read tells which.
    return fds[0].revents != 0;
  }

  const SysCalls& calls_;
  int fd_;
  ReadWaitHook* hook_;
  Clock::time_point serviced_;
};

// Takes O_NONBLOCK off again once the table is open: reads wait in poll(),
// and a read that fails with EAGAIN keeps its meaning (a lock held by another
// program).
bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

const SysCalls& SysCalls::real() {
  static const SysCalls calls{real_open, real_read, real_close, real_is_directory, real_list_directory};
  return calls;
}

ErrorNumber open_error_number(int error) {
  switch (error) {
    case ENOTDIR: return err::kPathNotFound;
    case EMFILE:
    case ENFILE: return err::kTooManyFiles;
    case EAGAIN:
    case ETXTBSY: return err::kPermissionDenied;  // held locked by another program
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return err::kPathFileAccess;
    default: return err::kFileNotFound;
  }
}

ErrorNumber read_error_number(int error) {
  return (error == EAGAIN || error == ENOLCK) ? err::kPermissionDenied : err::kPathFileAccess;
}

std::string case_insensitive_match(const std::vector<std::string>& names, const std::string& wanted) {
  std::string best;
  bool found = false;
  for (const std::string& name : names) {
    if (equal_folded(name, wanted) && (!found || name < best)) {
      best = name;
      found = true;
    }
  }
  return best;
}

// Non-blocking, so that a FIFO without a writer opens at once; adopt() makes
// the descriptor blocking again for reading.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int PosixFileSystem::open_retrying(const std::string& path, int flags) const {
  int fd;
  do {
    fd = calls_.open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::unique_ptr<InputFile> PosixFileSystem::adopt(int fd) {
  // Started with standard input closed, the table would take descriptor 0.
  fd = descriptors::above_standard(fd);
  if (fd < 0) raise_error(open_error_number(errno));
  int directory = calls_.is_directory(fd);
  if (directory != 0) {
    int error = directory < 0 ? errno : EISDIR;
    calls_.close(fd);
    raise_error(open_error_number(error));
  }
  if (!make_blocking(fd)) {
    const int error = errno;
    calls_.close(fd);
    raise_error(open_error_number(error));
  }
  open_fds_.push_back(fd);
  return std::make_unique<PosixInputFile>(calls_, fd, hook_);
}

std::unique_ptr<InputFile> PosixFileSystem::open_for_reading(std::string_view name) {
  check_requests();
  const std::string wanted(name);
  int fd = open_retrying(wanted, kReadFlags);
  if (fd < 0 && errno == ENOENT) {
    // No file of exactly that name: look for one that differs only in case.
    std::vector<std::string> names;
    std::string other;
    if (calls_.list_directory(names)) other = case_insensitive_match(names, wanted);
    if (!other.empty()) {
      fd = open_retrying(other, kReadFlags);
    } else {
      errno = ENOENT;
    }
  }
  if (fd < 0) raise_error(open_error_number(errno));
  return adopt(fd);
}

std::unique_ptr<InputFile> PosixFileSystem::open_path_for_reading(std::string_view path) {
  check_requests();
  const std::string wanted(path);
  int fd = open_retrying(wanted, kReadFlags);
  if (fd < 0 && errno == ENOENT) {
    // A missing file, or a missing directory on the way to it: the directory
    // part tells them apart.
    const std::size_t slash = wanted.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      const int dir = open_retrying(wanted.substr(0, slash), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        calls_.close(dir);
        errno = ENOENT;
      } else if (errno == ENOENT || errno == ENOTDIR) {
        errno = ENOTDIR;
      } else {
        errno = ENOENT;
      }
    } else {
      errno = ENOENT;
    }
  }
  if (fd < 0) raise_error(open_error_number(errno));
  return adopt(fd);
}

std::string PosixFileSystem::current_directory() const {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() >= (std::size_t{1} << 20)) return {};
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

void PosixFileSystem::close_all() {
  for (int fd : open_fds_) calls_.close(fd);
  open_fds_.clear();
}

}  // namespace ornavel
