#include "platform/png/png_file.hpp"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string because(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Holds off the signals that end a process while the temporary file exists,
// so that an interrupt leaves no half-written file behind: they arrive once
// the file is in place or gone.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

const PictureFileCalls& PictureFileCalls::real() {
  static const PictureFileCalls calls{real_open,   real_write,          real_fsync, real_close,
                                      real_rename, real_rename_keeping, real_unlink};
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

  // The temporary file sits next to the target, so the rename stays on one
  // file system; a leading dot keeps it out of plain listings meanwhile.
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  SignalsHeld held;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    do {
      fd = calls_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    failure = because("cannot create a file beside it", errno);
    return false;
  }

  auto give_up = [&](const char* what, int error) {
    if (fd >= 0) calls_.close(fd);
    calls_.unlink(temporary.c_str());
    failure = because(what, error);
    return false;
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = calls_.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up("cannot write", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (calls_.fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return give_up("cannot write", errno);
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
      return false;
    }
    return give_up("cannot put it in place", error);
  }
  return true;
}

}  // namespace ornavel
