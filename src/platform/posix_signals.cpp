/*
 * Turns signals into state that the main code polls. on_signal() does no more than update atomics
 * and write a byte to the wake pipe, which ends a poll() on wake_fd(); take_interrupt() and
 * quit_requested() then read the atomics. install() makes the pipe before it sets the handlers, so
 * a handler finds it ready.
 */
#include "platform/posix_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ornavel::signals {
namespace {

std::atomic<int> g_interrupts{0};
std::atomic<bool> g_quit{false};
int g_wake[2] = {-1, -1};
bool g_installed = false;

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
// Same order as kSignals: restore() pairs the two by index.
struct sigaction g_saved[sizeof kSignals / sizeof kSignals[0]];

void on_signal(int number) {
  // The interrupted code may be about to read errno, which write() can change.
  int saved_errno = errno;
  if (number == SIGINT) g_interrupts.fetch_add(1, std::memory_order_relaxed);
  if (number == SIGTERM || number == SIGHUP) g_quit.store(true, std::memory_order_relaxed);
  if (g_wake[1] >= 0) {
    char byte = 1;
    // The write end is non-blocking, so a full pipe drops the byte; it is readable already, and
    // the wake-up is not lost.
    [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

void install() {
  if (g_installed) return;
  if (::pipe(g_wake) == 0) {
    for (int fd : g_wake) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  } else {
    g_wake[0] = g_wake[1] = -1;
  }
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (kSignals[i] == SIGQUIT || kSignals[i] == SIGPIPE) {
      action.sa_handler = SIG_IGN;
    } else {
      action.sa_handler = on_signal;
    }
    ::sigaction(kSignals[i], &action, &g_saved[i]);
  }
  g_installed = true;
}

void restore() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    ::sigaction(kSignals[i], &g_saved[i], nullptr);
  }
  g_installed = false;
}

bool take_interrupt() {
  // A failed exchange reloads `pending`, so the count never drops below zero, and two SIGINTs give
  // true twice.
  int pending = g_interrupts.load(std::memory_order_relaxed);
  while (pending > 0) {
    if (g_interrupts.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

bool quit_requested() { return g_quit.load(std::memory_order_relaxed); }

int wake_fd() { return g_wake[0]; }

}  // namespace ornavel::signals
