#include "platform/posix/posix_terminal.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/posix/posix_signals.hpp"

namespace ornavel::terminal {
namespace {

int set_mode(const termios& mode) {
  int result;
  do {
    result = ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  return result;
}

// True unless another process group has the terminal (a terminal that is not
// the controlling one has no foreground, and no job control stops us there).
bool in_foreground() {
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == ::getpgrp();
}

// The key pause's mode, shared with the signal handlers. The main thread
// changes it with every signal blocked in itself, so that no handler runs on
// it meanwhile, and under `g_busy`, which a handler on another thread waits
// for: a handler never sees half a change, and a change never undoes a
// handler's work.
std::atomic<bool> g_busy{false};
std::atomic<bool> g_on{false};       // key-by-key mode is in force
std::atomic<bool> g_applied{false};  // and the terminal is in it now
termios g_found{};
termios g_keys{};

void lock() {
  while (g_busy.exchange(true, std::memory_order_acquire)) {
  }
}
void unlock() { g_busy.store(false, std::memory_order_release); }

class MainThreadChange {
 public:
  MainThreadChange() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before_);
    lock();
  }
  ~MainThreadChange() {
    unlock();
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  MainThreadChange(const MainThreadChange&) = delete;
  MainThreadChange& operator=(const MainThreadChange&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void give_back_in_handler() {
  if (!g_on.load()) return;
  lock();
  if (g_applied.load()) {
    set_mode(g_found);
    g_applied.store(false);
  }
  unlock();
}

void take_again_in_handler() {
  if (!g_on.load()) return;
  lock();
  if (g_on.load() && !g_applied.load() && in_foreground() && set_mode(g_keys) == 0) {
    g_applied.store(true);
  }
  unlock();
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

void discard_typed_ahead() {
  // A background job would be stopped by SIGTTOU for flushing; it leaves the
  // terminal's input alone. SIGTTOU stays blocked meanwhile in case the job
  // goes to the background between the look and the flush.
  if (!stdin_is_terminal() || !in_foreground()) return;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
      signals::drain_wake();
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
  if (!stdin_is_terminal() || !in_foreground()) return;
  termios found{};
  if (::tcgetattr(STDIN_FILENO, &found) != 0) return;
  termios keys = found;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;

  MainThreadChange change;
  if (g_on.load()) return;  // held already
  g_found = found;
  g_keys = keys;
  // In force before the terminal changes: a signal from here on gives it back.
  g_on.store(true);
  signals::watch_stop_signals();
  if (set_mode(keys) == 0) {
    g_applied.store(true);
    owner_ = true;
  } else {
    g_on.store(false);
    signals::unwatch_stop_signals();
  }
}

KeyByKeyMode::~KeyByKeyMode() {
  if (!owner_) return;
  MainThreadChange change;
  if (g_applied.load()) set_mode(g_found);
  g_applied.store(false);
  g_on.store(false);
  signals::unwatch_stop_signals();
}

bool KeyByKeyMode::active() const { return owner_ && g_applied.load(); }

}  // namespace ornavel::terminal
