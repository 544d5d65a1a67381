#include "platform/posix/posix_descriptors.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ornavel::descriptors {

std::string reserve_standard() {
  std::string failure;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself: the ones below it are open by now.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null == fd) continue;
    const int error = errno;
    if (null >= 0) ::close(null);  // cannot happen; never leave a stray one
    if (failure.empty()) failure = std::strerror(null >= 0 ? EBADF : error);
  }
  return failure;
}

int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

}  // namespace ornavel::descriptors
