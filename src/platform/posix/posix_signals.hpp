#pragma once
// The program's own signal handling for the whole run.
// - SIGINT (Ctrl-C from the terminal) interrupts nothing: it is remembered and
//   read later as a Ctrl-C key.
// - SIGTERM and SIGHUP ask for a prompt, normal end.
// - SIGQUIT and SIGPIPE are ignored (a closed output must not kill the program).
// - Every other signal whose default action ends the process (SIGUSR1,
//   SIGALRM, SIGXCPU, ...) first gives the terminal its mode back when the key
//   pause holds it key by key, then takes its default action, so the exit
//   status still names the signal. So do SIGSEGV, SIGBUS, SIGFPE and SIGILL
//   sent by another process; raised by the program's own code they go to the
//   handler found at install() (a sanitizer's) or their default action.
// - SIGXFSZ that the kernel sends for the program's own write past the file
//   size limit is ignored (the write fails with EFBIG and says so); sent by
//   another process it ends the program as the others do. While the key pause holds the terminal,
//   SIGTSTP, SIGTTIN and SIGTTOU do the same before the process stops, and
//   SIGCONT puts key-by-key mode back (see terminal::KeyByKeyMode).
// Apart from SIGINT, SIGTERM and SIGHUP, a signal that was ignored when the
// program started stays ignored, and a fault signal that a sanitizer already
// handles stays its.
#include <csignal>

#include <chrono>
#include <string>

namespace ornavel::signals {

// Installs the handlers, with every request cleared. Returns why the signal
// pipe could not be made (the waits then look at the flags every 50 ms), or
// an empty text.
std::string install();
// Gives the signal dispositions found at install() back.
void restore();
// Takes one remembered SIGINT, if there is one.
bool take_interrupt();
// The SIGINTs remembered and not taken yet, and the time between the first and
// the last of them.
int pending_interrupts();
std::chrono::nanoseconds interrupt_spread();
// True once SIGTERM or SIGHUP arrived.
bool quit_requested();
// The file descriptor of a pipe that becomes readable when a signal arrives,
// for waits that poll; -1 before install() or when it could not be made.
int wake_fd();
// Empties the wake pipe after a wait saw it readable.
void drain_wake();

// While the key pause holds the terminal key by key: SIGTSTP, SIGTTIN and
// SIGTTOU give the terminal back before they stop the process.
void watch_stop_signals();
void unwatch_stop_signals();

// While a file is written under a name of its own that must not outlive the
// program: a signal that ends the process removes the file first. For the
// guard's life every ending signal without a handler gets one; the program's
// own ending handlers remove it as well. One at a time.
class RemovedOnEnding {
 public:
  RemovedOnEnding();
  ~RemovedOnEnding();
  RemovedOnEnding(const RemovedOnEnding&) = delete;
  RemovedOnEnding& operator=(const RemovedOnEnding&) = delete;

  // The file to remove from now on (`path` must outlive the guard), or none.
  void watch(const char* path);
  void forget();

 private:
  static constexpr int kSignals = 65;
  struct sigaction saved_[kSignals] = {};
  bool taken_[kSignals] = {};
};

// While alive, a write past the file size limit (RLIMIT_FSIZE) fails with
// EFBIG instead of ending the process by SIGXFSZ.
class FileSizeLimitAsFailure {
 public:
  FileSizeLimitAsFailure();
  ~FileSizeLimitAsFailure();
  FileSizeLimitAsFailure(const FileSizeLimitAsFailure&) = delete;
  FileSizeLimitAsFailure& operator=(const FileSizeLimitAsFailure&) = delete;

 private:
  struct sigaction saved_ {};
  bool restore_ = false;
};

}  // namespace ornavel::signals
