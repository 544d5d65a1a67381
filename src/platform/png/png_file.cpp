#include "platform/png/png_file.hpp"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_signals.hpp"
#include "platform/posix/posix_user_dirs.hpp"

namespace ornavel {
namespace {

int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t real_write(int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); }
int real_fsync(int fd) { return ::fsync(fd); }
int real_close(int fd) { return ::close(fd); }
int real_rename(const char* from, const char* to) { return ::rename(from, to); }
int real_unlink(const char* path) { return ::unlink(path); }

int real_rename_keeping(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // A file system without that kind of rename: a second link fails the same
  // way when the name is taken.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

// /proc/self/fd/N, made before a vfork child needs it.
struct ProcPath {
  explicit ProcPath(int fd) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + fd % 10);
      fd /= 10;
    } while (fd > 0 && n < 15);
    static constexpr char kPrefix[] = "/proc/self/fd/";
    std::memcpy(text, kPrefix, sizeof kPrefix - 1);
    char* end = text + sizeof kPrefix - 1;
    while (n > 0) *end++ = digits[--n];
    *end = '\0';
  }
  char text[40];
};

// Without CAP_DAC_READ_SEARCH, AT_EMPTY_PATH is refused (ENOENT); the
// descriptor's link in /proc names the same file for anyone.
int link_descriptor(int fd, const ProcPath& proc, const char* to) {
  if (::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
  return ::linkat(AT_FDCWD, proc.text, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int real_link_unnamed(int fd, const char* to) { return link_descriptor(fd, ProcPath(fd), to); }

// The two steps in a vfork child: it shares the program's memory and runs
// with every signal blocked, and a SIGKILL of the program does not end it, so
// the rename follows the link whatever happens to the program meanwhile. The
// program waits until the child has ended; the child leaves its errno in the
// memory they share.
int real_replace_with_unnamed(int fd, const char* temporary, const char* to) {
  const ProcPath proc(fd);
  volatile int child_error = 0;
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t child = ::vfork();
  if (child == 0) {
    if (link_descriptor(fd, proc, temporary) != 0) {
      child_error = errno;
    } else if (::rename(temporary, to) != 0) {
      child_error = errno;
      ::unlink(temporary);
    }
    ::_exit(0);
  }
  const int forked = child < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (child > 0) {
    // Reaped here, or by the system where SIGCHLD is ignored (ECHILD).
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = child_error;
    return child_error == 0 ? 0 : -1;
  }
  if (forked != EAGAIN && forked != ENOMEM) {
    errno = forked;
    return -1;
  }
  // No child to be had (a process limit): the same steps here.
  if (link_descriptor(fd, proc, temporary) != 0) return -1;
  if (::rename(temporary, to) == 0) return 0;
  const int error = errno;
  ::unlink(temporary);
  errno = error;
  return -1;
}

std::string because(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

int open_retrying(const PictureFileCalls& calls, const char* path, int flags) {
  int fd;
  do {
    fd = calls.open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `bytes`; false with errno set (EIO for a write of nothing).
bool write_all(const PictureFileCalls& calls, int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return calls.fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// "dir/", or "" for the current directory; and the name after it.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
std::string base_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A leading dot keeps the temporary name out of plain listings meanwhile.
std::string temporary_name(const std::string& path, int attempt) {
  return directory_of(path) + "." + base_of(path) + "." + std::to_string(::getpid()) + "-" +
         std::to_string(attempt) + ".tmp";
}

}  // namespace

const PictureFileCalls& PictureFileCalls::real() {
  static const PictureFileCalls calls{real_open,         real_write,  real_fsync,       real_close,
                                      real_rename,       real_rename_keeping, real_unlink, real_link_unnamed,
                                      real_replace_with_unnamed};
  return calls;
}

std::vector<std::uint8_t> encode_png(const FrameView& frame, int scale, std::string& failure) {
  if (scale < 1 || scale > 8) {
    failure = "scale " + std::to_string(scale) + " is not 1 to 8";
    return {};
  }
  const int width = FrameView::kWidth * scale;
  const int height = FrameView::kHeight * scale;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = frame.pixels + (y / scale) * FrameView::kWidth;
    std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = source[x / scale];
  }
  std::uint8_t colours[256 * 3];
  for (int i = 0; i < 256; ++i) {
    colours[3 * i] = eight_bit_level(frame.palette[i].r);
    colours[3 * i + 1] = eight_bit_level(frame.palette[i].g);
    colours[3 * i + 2] = eight_bit_level(frame.palette[i].b);
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> bytes;
  if (png_image_write_get_memory_size(image, size, 0, indices.data(), 0, colours)) {
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), 0, colours)) bytes.clear();
    bytes.resize(size);
  }
  if (bytes.empty()) failure = std::string("cannot encode the picture: ") + image.message;
  png_image_free(&image);
  return bytes;
}

bool PngPictureFiles::write_png(const std::string& path, const FrameView& frame, int scale, Existing existing,
                                std::string& failure) {
  const std::vector<std::uint8_t> bytes = encode_png(frame, scale, failure);
  if (bytes.empty()) return false;
  return write_file(path, bytes, existing, failure);
}

bool PngPictureFiles::write_file(const std::string& path, std::span<const std::uint8_t> bytes, Existing existing,
                                 std::string& failure) {
  return put(path, bytes, existing, failure) == Outcome::kWritten;
}

std::string PngPictureFiles::save_new(const std::string& name, const FrameView& frame, std::string& failure) {
  const std::vector<std::uint8_t> bytes = encode_png(frame, 1, failure);
  if (bytes.empty()) return {};
  return save_new_file(name, bytes, failure);
}

std::string PngPictureFiles::save_new_file(const std::string& name, std::span<const std::uint8_t> bytes,
                                           std::string& failure) {
  const bool png = name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
  const std::string stem = png ? name.substr(0, name.size() - 4) : name;
  const std::string extension = png ? ".png" : "";
  std::string directory;  // the current one first
  for (int number = 1; number <= 100; ++number) {
    const std::string path = directory + stem + (number > 1 ? "-" + std::to_string(number) : "") + extension;
    switch (put(path, bytes, Existing::kKeep, failure)) {
      case Outcome::kWritten:
        return path;
      case Outcome::kTaken:
        continue;
      case Outcome::kNotWritable:
        if (!directory.empty()) return {};
        directory = user_dirs::pictures_directory();
        if (directory.empty()) return {};
        if (directory.back() != '/') directory += '/';
        --number;  // the same name there
        continue;
      case Outcome::kFailed:
        return {};
    }
  }
  return {};  // `failure` says the last name was taken
}

PngPictureFiles::Outcome PngPictureFiles::cannot_create(int error, std::string& failure) {
  failure = because("cannot create a file beside it", error);
  return error == EACCES || error == EPERM || error == EROFS ? Outcome::kNotWritable : Outcome::kFailed;
}

PngPictureFiles::Outcome PngPictureFiles::put(const std::string& path, std::span<const std::uint8_t> bytes,
                                              Existing existing, std::string& failure) {
  // A write past the file size limit is a failure that says so, not the
  // end of the process.
  signals::FileSizeLimitAsFailure size_limit;
  const std::string directory = directory_of(path);
  const int fd = open_retrying(calls_, directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC);
  if (fd >= 0) return put_unnamed(fd, path, bytes, existing, failure);
  // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
  if (errno == EOPNOTSUPP || errno == EISDIR) return put_named(path, bytes, existing, failure);
  return cannot_create(errno, failure);
}

PngPictureFiles::Outcome PngPictureFiles::put_unnamed(int fd, const std::string& path,
                                                      std::span<const std::uint8_t> bytes, Existing existing,
                                                      std::string& failure) {
  auto give_up = [&](const char* what, int error) {
    calls_.close(fd);
    failure = because(what, error);
    return Outcome::kFailed;
  };
  if (!write_all(calls_, fd, bytes)) return give_up("cannot write", errno);
  // A name that is free takes the file in one step; a taken one is replaced
  // only when asked.
  int placed = calls_.link_unnamed(fd, path.c_str());
  if (placed != 0 && errno == EEXIST) {
    if (existing == Existing::kKeep) {
      calls_.close(fd);
      failure = "a file of that name exists";
      return Outcome::kTaken;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      placed = calls_.replace_with_unnamed(fd, temporary_name(path, attempt).c_str(), path.c_str());
      if (placed == 0 || errno != EEXIST) break;
    }
  }
  if (placed != 0) return give_up("cannot put it in place", errno);
  // Synced already and in place: what closing says changes nothing.
  calls_.close(fd);
  return Outcome::kWritten;
}

PngPictureFiles::Outcome PngPictureFiles::put_named(const std::string& path, std::span<const std::uint8_t> bytes,
                                                    Existing existing, std::string& failure) {
  signals::RemovedOnEnding removed;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporary_name(path, attempt);
    fd = open_retrying(calls_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return cannot_create(errno, failure);
  removed.watch(temporary.c_str());

  auto give_up = [&](const char* what, int error) {
    if (fd >= 0) calls_.close(fd);
    calls_.unlink(temporary.c_str());
    failure = because(what, error);
    return Outcome::kFailed;
  };
  if (!write_all(calls_, fd, bytes)) return give_up("cannot write", errno);
  const int closing = calls_.close(fd);
  fd = -1;
  if (closing != 0 && errno != EINTR) return give_up("cannot write", errno);

  const int renamed = existing == Existing::kReplace ? calls_.rename(temporary.c_str(), path.c_str())
                                                     : calls_.rename_keeping(temporary.c_str(), path.c_str());
  if (renamed != 0) {
    const int error = errno;
    if (error == EEXIST && existing == Existing::kKeep) {
      calls_.unlink(temporary.c_str());
      failure = "a file of that name exists";
      return Outcome::kTaken;
    }
    return give_up("cannot put it in place", error);
  }
  return Outcome::kWritten;
}

}  // namespace ornavel
