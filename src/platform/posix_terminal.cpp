#include "platform/posix_terminal.hpp"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/posix_signals.hpp"

namespace ornavel::terminal {
namespace {

int set_mode(const termios& mode) {
  int result;
  do {
    result = ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The wake pipe stays readable until emptied; a wait that saw it must empty
// it or every later wait would return at once.
void drain_wake_pipe(int fd) {
  std::uint8_t bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

// The one saved terminal mode, for restore_for_exit(): written before the
// flag is raised, so a handler that sees the flag sees the whole mode.
termios g_exit_mode{};
std::atomic<bool> g_exit_mode_set{false};

}  // namespace

void restore_for_exit() {
  if (g_exit_mode_set.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_exit_mode);
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

void discard_typed_ahead() {
  if (stdin_is_terminal()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

bool wait_for_stdin(bool watch_stdin, int timeout_ms) {
  return wait_for_input(watch_stdin, -1, timeout_ms).stdin_ready;
}

Ready wait_for_input(bool watch_stdin, int other_fd, int timeout_ms) {
  pollfd fds[3];
  nfds_t count = 0;
  if (watch_stdin) fds[count++] = {STDIN_FILENO, POLLIN, 0};
  if (other_fd >= 0) fds[count++] = {other_fd, POLLIN, 0};
  const int wake = signals::wake_fd();
  if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
  // Without a wake pipe a signal could go unseen: never sleep without a limit then.
  if (wake < 0 && timeout_ms < 0) timeout_ms = 50;

  Ready ready;
  if (::poll(fds, count, timeout_ms) <= 0) return ready;  // timeout, or EINTR: the caller looks at the signal flags
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == wake) {
      drain_wake_pipe(wake);
    } else if (fds[i].fd == other_fd) {
      ready.other_ready = true;
    } else {
      ready.stdin_ready = true;  // POLLIN, POLLHUP, POLLERR, POLLNVAL: a read tells which
    }
  }
  return ready;
}

ReadResult read_stdin(std::uint8_t* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n > 0) return {static_cast<std::size_t>(n), false};
    if (n == 0) return {0, true};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, false};
    return {0, true};  // EIO after a hang-up, EBADF for a closed descriptor, ...
  }
}

KeyByKeyMode::KeyByKeyMode() {
  if (!stdin_is_terminal()) return;
  // A background job of its own terminal would be stopped by touching it.
  // (A terminal that is not the controlling one has no foreground to check.)
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  if (foreground >= 0 && foreground != ::getpgrp()) return;
  if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios keys = saved_;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  g_exit_mode = saved_;
  g_exit_mode_set = true;
  active_ = set_mode(keys) == 0;
  if (!active_) g_exit_mode_set = false;
}

KeyByKeyMode::~KeyByKeyMode() {
  if (!active_) return;
  set_mode(saved_);
  g_exit_mode_set = false;
}

}  // namespace ornavel::terminal
