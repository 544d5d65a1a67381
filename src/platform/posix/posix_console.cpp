#include "platform/posix/posix_console.hpp"

#include <cerrno>
#include <ctime>
#include <string>
#include <unistd.h>

namespace ornavel {
namespace {

// Writes all of `bytes` to `fd`, retrying short writes and EINTR; gives up
// quietly on any other failure (a closed pipe must not end the program).
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void PosixConsole::write(std::string_view bytes) { write_all(STDOUT_FILENO, bytes); }

void PosixConsole::diagnostic(std::string_view line) {
  std::string text(line);
  text += '\n';
  write_all(STDERR_FILENO, text);
}

bool PosixConsole::stdin_is_console() const { return ::isatty(STDIN_FILENO) == 1; }
bool PosixConsole::stdout_is_console() const { return ::isatty(STDOUT_FILENO) == 1; }

void PosixConsole::pause_briefly() {
  timespec delay{0, 500'000'000};
  while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

}  // namespace ornavel
