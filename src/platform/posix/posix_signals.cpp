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
// A file under a temporary name that must not outlive the process.
std::atomic<const char*> g_remove_on_ending{nullptr};

// Signals with a handler of their own for the whole run, or ignored.
constexpr int kRequestSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGQUIT, SIGPIPE};
// Signals whose default action ends the process. SIGABRT, SIGTRAP and SIGSYS
// are taken only when nobody else (a sanitizer) handles them already.
constexpr int kEndingSignals[] = {SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                                  SIGIO,   SIGSTKFLT, SIGPWR,  SIGABRT, SIGTRAP,   SIGSYS};
// The faults a program's own instructions raise: sent by another process they
// end the program as any ending signal does; raised by the program's own
// code they go to whoever handled them before (a sanitizer's report, or the
// default action).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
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
  for (int s : kFaultSignals) sigaddset(&mask, s);
  sigaddset(&mask, SIGXFSZ);
  for (int s : kStopSignals) sigaddset(&mask, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&mask, s);
  sigaddset(&mask, SIGCONT);
  return mask;
}

bool is_fault_signal(int number) {
  for (int s : kFaultSignals) {
    if (s == number) return true;
  }
  return false;
}

void remove_temporary() {
  if (const char* path = g_remove_on_ending.exchange(nullptr)) ::unlink(path);
}

void on_ending_signal(int number) {
  remove_temporary();
  terminal::give_back_in_handler();
  default_action(number);  // does not return
}

// kill(), sigqueue() and tgkill() give si_code values of zero and below; the
// kernel's own signals (a fault, a write past the file size limit) above.
bool sent_by_a_process(const siginfo_t* info) { return info == nullptr || info->si_code <= 0; }

void on_fault(int number, siginfo_t* info, void*) {
  if (sent_by_a_process(info)) on_ending_signal(number);  // does not return
  // The program's own fault: the temporary file goes, the terminal is given
  // back, and the faulting instruction, run again when this returns, meets
  // the disposition found at install().
  remove_temporary();
  terminal::give_back_in_handler();
  ::sigaction(number, &g_saved[number], nullptr);
}

// A write past RLIMIT_FSIZE: the kernel sends SIGXFSZ to the writer, naming
// the process itself, and the write fails with EFBIG, which the writer
// reports. Sent by another process it ends the program.
void on_file_size(int number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  on_ending_signal(number);
}

// For the life of a RemovedOnEnding: a signal that had no handler and ends
// the process removes the temporary file first.
void on_ending_while_temporary(int number, siginfo_t* info, void*) {
  remove_temporary();
  terminal::give_back_in_handler();
  if (sent_by_a_process(info) || !is_fault_signal(number)) default_action(number);  // does not return
  // The program's own fault: it happens again with the default action.
  struct sigaction plain_default {};
  plain_default.sa_handler = SIG_DFL;
  ::sigaction(number, &plain_default, nullptr);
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

enum class Take { kAlways, kUnlessIgnored, kOnlyIfDefault };

bool is_ignored(const struct sigaction& found) {
  return (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN;
}
bool is_default(const struct sigaction& found) {
  return (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_DFL;
}

// Replaces the disposition of `number` by `action` (with the handlers' mask).
void take(int number, struct sigaction action, Take when) {
  struct sigaction found {};
  if (::sigaction(number, nullptr, &found) != 0) return;
  if (when == Take::kUnlessIgnored && is_ignored(found)) return;
  if (when == Take::kOnlyIfDefault && !is_default(found)) return;
  action.sa_mask = handled_mask();
  action.sa_flags |= SA_RESTART;
  if (::sigaction(number, &action, &g_saved[number]) == 0) g_taken[number] = true;
}

struct sigaction plain(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler != nullptr ? handler : SIG_IGN;
  return action;
}

struct sigaction with_info(void (*handler)(int, siginfo_t*, void*), int flags = 0) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | flags;
  return action;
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
  for (int s : kRequestSignals) take(s, plain(on_request), Take::kAlways);
  for (int s : kIgnoredSignals) take(s, plain(nullptr), Take::kAlways);
  for (int s : kEndingSignals) {
    const bool raised_against_itself = s == SIGABRT || s == SIGTRAP || s == SIGSYS;
    take(s, plain(on_ending_signal), raised_against_itself ? Take::kOnlyIfDefault : Take::kUnlessIgnored);
  }
  // On the alternate stack when a sanitizer has set one up, so that a stack
  // overflow still reaches its report.
  for (int s : kFaultSignals) take(s, with_info(on_fault, SA_ONSTACK), Take::kUnlessIgnored);
  take(SIGXFSZ, with_info(on_file_size), Take::kUnlessIgnored);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s, plain(on_ending_signal), Take::kUnlessIgnored);
  take(SIGCONT, plain(on_continue), Take::kOnlyIfDefault);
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

RemovedOnEnding::RemovedOnEnding() {
  // Every signal whose default action ends the process and that has no
  // handler now (SIGKILL and SIGSTOP cannot have one).
  for (int s = 1; s < kMaxSignal && s <= SIGRTMAX; ++s) {
    const bool stays = s == SIGKILL || s == SIGSTOP || s == SIGCHLD || s == SIGCONT || s == SIGURG ||
                       s == SIGWINCH || s == SIGTSTP || s == SIGTTIN || s == SIGTTOU;
    struct sigaction found {};
    if (stays || ::sigaction(s, nullptr, &found) != 0 || !is_default(found)) continue;
    struct sigaction action = with_info(on_ending_while_temporary, SA_ONSTACK | SA_RESTART);
    action.sa_mask = handled_mask();
    if (::sigaction(s, &action, &saved_[s]) == 0) taken_[s] = true;
  }
}

RemovedOnEnding::~RemovedOnEnding() {
  g_remove_on_ending.store(nullptr);
  for (int s = 1; s < kMaxSignal; ++s) {
    if (taken_[s]) ::sigaction(s, &saved_[s], nullptr);
  }
}

void RemovedOnEnding::watch(const char* path) { g_remove_on_ending.store(path); }

void RemovedOnEnding::forget() { g_remove_on_ending.store(nullptr); }

FileSizeLimitAsFailure::FileSizeLimitAsFailure() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  restore_ = ::sigaction(SIGXFSZ, &ignore, &saved_) == 0;
}

FileSizeLimitAsFailure::~FileSizeLimitAsFailure() {
  if (restore_) ::sigaction(SIGXFSZ, &saved_, nullptr);
}

}  // namespace ornavel::signals
