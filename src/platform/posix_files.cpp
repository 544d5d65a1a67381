/*
 * Opens files for reading through the SysCalls table and turns each errno into one of the
 * program's error numbers. Both open functions go through open_retrying() and then adopt(), which
 * refuses directories and records the descriptor in open_fds_. The file system owns the
 * descriptors: a PosixInputFile borrows its own and does not close it, so no reader may be used
 * after close_all(). The code relies on raise_error() not returning.
 */
#include "platform/posix_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ornavel {
namespace {

int real_open(const char* path, int flags) { return ::open(path, flags); }
ssize_t real_read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
int real_close(int fd) { return ::close(fd); }

// Returns 1 for a directory, 0 for anything else and -1 on failure, with errno left for the
// caller.
int real_is_directory(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  return S_ISDIR(info.st_mode) ? 1 : 0;
}

bool real_list_directory(std::vector<std::string>& names) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return false;
  // readdir() returns null both at the end and on an error; errno, cleared beforehand, tells them
  // apart.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  // Kept across closedir(), which may change errno. After a failure `names` can hold part of the
  // entries.
  int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

// Folds ASCII letters alone, whatever the locale: 'A' (65) becomes 'a' (97), and bytes of accented
// letters must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equal_folded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(const SysCalls& calls, int fd) : calls_(calls), fd_(fd) {}

  std::size_t read(std::uint8_t* buffer, std::size_t capacity) override {
    for (;;) {
      ssize_t n = calls_.read(fd_, buffer, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      raise_error(read_error_number(errno));
    }
  }

 private:
  const SysCalls& calls_;
  int fd_;
};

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

// Among several matches the smallest in byte order wins, so the result does not depend on the
// order of the directory: for "readme", "README" beats "Readme". Empty when nothing matches.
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

// O_NOCTTY keeps an opened terminal device from becoming the controlling terminal; O_CLOEXEC keeps
// the descriptor out of programs started later.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

int PosixFileSystem::open_retrying(const std::string& path, int flags) const {
  int fd;
  do {
    fd = calls_.open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes over `fd` and closes it on refusal. The check is needed because open() with O_RDONLY
// succeeds on a directory.
std::unique_ptr<InputFile> PosixFileSystem::adopt(int fd) {
  int directory = calls_.is_directory(fd);
  if (directory != 0) {
    // Taken before close(), which may overwrite errno.
    int error = directory < 0 ? errno : EISDIR;
    calls_.close(fd);
    raise_error(open_error_number(error));
  }
  open_fds_.push_back(fd);
  return std::make_unique<PosixInputFile>(calls_, fd);
}

std::unique_ptr<InputFile> PosixFileSystem::open_for_reading(std::string_view name) {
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
      // A failed listing leaves its own errno; the caller is still told that the file was not
      // found.
      errno = ENOENT;
    }
  }
  if (fd < 0) raise_error(open_error_number(errno));
  return adopt(fd);
}

std::unique_ptr<InputFile> PosixFileSystem::open_path_for_reading(std::string_view path) {
  const std::string wanted(path);
  int fd = open_retrying(wanted, kReadFlags);
  if (fd < 0 && errno == ENOENT) {
    // A missing file, or a missing directory on the way to it: the directory
    // part tells them apart.
    const std::size_t slash = wanted.find_last_of('/');
    // For "/x" the parent is the root, so no check is made and the file itself is missing. For
    // "a/b", "a" is opened: if that fails with ENOENT or ENOTDIR, the answer is kPathNotFound,
    // otherwise kFileNotFound.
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
    // The buffer doubles from 256 bytes up to 1 MiB while getcwd() finds it too small; any other
    // failure gives an empty path.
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
