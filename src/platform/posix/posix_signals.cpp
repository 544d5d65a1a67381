#include "platform/posix/posix_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/posix_descriptors.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace ornavel::signals {
namespace {

std::atomic<int> g_interrupts{0};
std::atomic<std::int64_t> g_first_interrupt_ns{0};
std::atomic<std::int64_t> g_last_interrupt_ns{0};
std::atomic<bool> g_quit{false};
int g_wake[2] = {-1, -1};
bool g_installed = false;

// Signals with a handler of their own for the whole run, or ignored.
constexpr int kRequestSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGQUIT, SIGPIPE};
// Signals whose default action ends the process. The faults that a program
// raises against itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) are taken only when nobody else (a sanitizer) handles them already.
constexpr int kEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,  SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSEGV, SIGBUS,
                                  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,  SIGSYS};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Every signal number there is (1..64 on Linux) and what it was at install().
constexpr int kMaxSignal = 65;
struct sigaction g_saved[kMaxSignal];
bool g_taken[kMaxSignal];
struct sigaction g_saved_stop[kMaxSignal];
bool g_stop_taken[kMaxSignal];

std::int64_t now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void wake() {
  if (g_wake[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);
  }
}

void on_request(int number) {
  const int saved_errno = errno;
  if (number == SIGINT) {
    const std::int64_t now = now_ns();
    if (g_interrupts.load(std::memory_order_relaxed) == 0) g_first_interrupt_ns.store(now);
    g_last_interrupt_ns.store(now);
    g_interrupts.fetch_add(1);
  }
  if (number == SIGTERM || number == SIGHUP) g_quit.store(true);
  wake();
  errno = saved_errno;
}

// Takes the default action of `number` now, from its handler.
void default_action(int number) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(number, &plain, nullptr);
  ::raise(number);  // pending while the handler blocks it
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // ends or stops the process here
}

// The handlers block every signal they deal with (sa_mask), so none of them
// runs nested inside another, and a terminal call made from a background job
// proceeds instead of raising SIGTTOU.
sigset_t handled_mask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : kEndingSignals) sigaddset(&mask, s);
  for (int s : kStopSignals) sigaddset(&mask, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&mask, s);
  sigaddset(&mask, SIGCONT);
  return mask;
}

void on_ending_signal(int number) {
  terminal::give_back_in_handler();
  default_action(number);  // does not return
}

void on_stop_signal(int number) {
  const int saved_errno = errno;
  terminal::give_back_in_handler();
  default_action(number);
  // Continued (or the stop was discarded, as for an orphaned process group):
  // the handler again, and the key pause's mode if the terminal is ours.
  struct sigaction again {};
  again.sa_handler = on_stop_signal;
  again.sa_mask = handled_mask();
  again.sa_flags = SA_RESTART;
  ::sigaction(number, &again, nullptr);
  terminal::take_again_in_handler();
  wake();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  terminal::take_again_in_handler();
  wake();
  errno = saved_errno;
}

bool is_fault(int number) {
  switch (number) {
    case SIGSEGV: case SIGBUS: case SIGFPE: case SIGILL: case SIGABRT: case SIGTRAP: case SIGSYS:
      return true;
    default:
      return false;
  }
}

enum class Take { kAlways, kUnlessIgnored, kOnlyIfDefault };

// Replaces the disposition of `number` by `handler` (nullptr: ignore it).
void take(int number, void (*handler)(int), Take when) {
  struct sigaction found {};
  if (::sigaction(number, nullptr, &found) != 0) return;
  const bool siginfo = (found.sa_flags & SA_SIGINFO) != 0;
  const bool ignored = !siginfo && found.sa_handler == SIG_IGN;
  const bool by_default = !siginfo && found.sa_handler == SIG_DFL;
  if (when == Take::kUnlessIgnored && ignored) return;
  if (when == Take::kOnlyIfDefault && !by_default) return;
  struct sigaction action {};
  action.sa_mask = handled_mask();
  action.sa_flags = SA_RESTART;
  action.sa_handler = handler != nullptr ? handler : SIG_IGN;
  if (::sigaction(number, &action, &g_saved[number]) == 0) g_taken[number] = true;
}

std::string make_wake_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::strerror(errno);
  // Started with 0, 1 or 2 closed, the pipe would take their numbers.
  for (int& fd : ends) fd = descriptors::above_standard(fd);
  if (ends[0] < 0 || ends[1] < 0) {
    const int error = errno;
    for (int fd : ends) {
      if (fd >= 0) ::close(fd);
    }
    return std::strerror(error);
  }
  g_wake[0] = ends[0];
  g_wake[1] = ends[1];
  return {};
}

}  // namespace

std::string install() {
  if (g_installed) return {};
  g_interrupts.store(0);
  g_quit.store(false);
  const std::string failure = make_wake_pipe();
  for (int s : kRequestSignals) take(s, on_request, Take::kAlways);
  for (int s : kIgnoredSignals) take(s, nullptr, Take::kAlways);
  for (int s : kEndingSignals) {
    take(s, on_ending_signal, is_fault(s) ? Take::kOnlyIfDefault : Take::kUnlessIgnored);
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s, on_ending_signal, Take::kUnlessIgnored);
  take(SIGCONT, on_continue, Take::kOnlyIfDefault);
  g_installed = true;
  return failure;
}

void restore() {
  if (!g_installed) return;
  unwatch_stop_signals();
  for (int s = 1; s < kMaxSignal; ++s) {
    if (g_taken[s]) ::sigaction(s, &g_saved[s], nullptr);
    g_taken[s] = false;
  }
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_installed = false;
}

bool take_interrupt() {
  int pending = g_interrupts.load();
  while (pending > 0) {
    if (g_interrupts.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

int pending_interrupts() { return g_interrupts.load(); }

std::chrono::nanoseconds interrupt_spread() {
  if (g_interrupts.load() < 2) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(g_last_interrupt_ns.load() - g_first_interrupt_ns.load());
}

bool quit_requested() { return g_quit.load(); }

int wake_fd() { return g_wake[0]; }

void drain_wake() {
  if (g_wake[0] < 0) return;
  char bytes[64];
  while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

void watch_stop_signals() {
  for (int s : kStopSignals) {
    struct sigaction found {};
    if (::sigaction(s, nullptr, &found) != 0 || found.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_mask = handled_mask();
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_stop_signal;
    if (::sigaction(s, &action, &g_saved_stop[s]) == 0) g_stop_taken[s] = true;
  }
}

void unwatch_stop_signals() {
  for (int s : kStopSignals) {
    if (g_stop_taken[s]) ::sigaction(s, &g_saved_stop[s], nullptr);
    g_stop_taken[s] = false;
  }
}

}  // namespace ornavel::signals
