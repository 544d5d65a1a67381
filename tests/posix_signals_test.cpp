// Signals against the key pause's terminal mode, on a pseudo-terminal laid
// out as a shell lays out a job: a session leader that owns the terminal and
// the job in a process group of its own, in the foreground or not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_descriptors.hpp"
#include "platform/posix/posix_signals.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace ornavel {
namespace {

using std::chrono::milliseconds;

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What the job does on the terminal (its standard input), in the child.
enum class Job {
  kKeyPause,       // holds key-by-key mode until SIGTERM, then gives it back
  kBackgroundFlush // drops typed-ahead bytes and asks for key-by-key mode, then ends
};

class JobOnTerminal {
 public:
  JobOnTerminal(Job job, bool foreground) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    name_ = ::ptsname(master_);
    watcher_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    ::tcgetattr(watcher_, &mode);
    mode.c_lflag |= ICANON | ECHO | ISIG;
    ::tcsetattr(watcher_, TCSANOW, &mode);
    ::tcgetattr(watcher_, &before_);

    int ready[2], report[2];
    if (::pipe(ready) != 0 || ::pipe(report) != 0) return;
    leader_ = ::fork();
    if (leader_ == 0) lead(job, foreground, ready[1], report[1]);
    ::close(ready[1]);
    ::close(report[1]);
    ready_ = ready[0];
    report_ = report[0];
    if (::read(report_, &job_, sizeof job_) != sizeof job_) job_ = -1;
  }

  ~JobOnTerminal() {
    if (job_ > 0) ::kill(job_, SIGKILL);
    if (leader_ > 0) ::waitpid(leader_, nullptr, 0);
    for (int fd : {master_, watcher_, ready_, report_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  bool started() const { return job_ > 0; }
  // Waits for the job to say it holds the terminal as it wanted.
  bool ready() {
    char byte = 0;
    return ::read(ready_, &byte, 1) == 1 && byte == 'y';
  }
  void send(int number) const { ::kill(job_, number); }
  // The next change of the job's state: stopped, exited or killed.
  int next_status() {
    int status = -1;
    if (::read(report_, &status, sizeof status) != sizeof status) return -1;
    return status;
  }
  termios mode() const {
    termios now{};
    ::tcgetattr(watcher_, &now);
    return now;
  }
  bool mode_as_before() const { return same_mode(mode(), before_); }
  bool key_by_key() const { return (mode().c_lflag & ICANON) == 0; }
  // Waits up to a second for the terminal to be key by key (or not).
  bool becomes_key_by_key(bool wanted) const {
    for (int i = 0; i < 100; ++i) {
      if (key_by_key() == wanted) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

 private:
  // The session leader: takes the terminal, starts the job in its own process
  // group and reports every change of the job's state.
  [[noreturn]] void lead(Job job, bool foreground, int ready, int report) {
    ::setsid();
    const int terminal = ::open(name_.c_str(), O_RDWR);  // the controlling terminal now
    const pid_t child = ::fork();
    if (child == 0) {
      ::setpgid(0, 0);
      run_job(job, foreground, terminal, ready);
    }
    ::setpgid(child, child);
    if (foreground) ::tcsetpgrp(terminal, child);
    [[maybe_unused]] ssize_t n = ::write(report, &child, sizeof child);
    for (;;) {
      int status = 0;
      if (::waitpid(child, &status, WUNTRACED) != child) ::_exit(1);
      n = ::write(report, &status, sizeof status);
      if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
    }
  }

  [[noreturn]] static void run_job(Job job, bool foreground, int terminal, int ready) {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::dup2(terminal, STDIN_FILENO);
    ::close(terminal);
    // Wait until the leader made this group the foreground one.
    for (int i = 0; foreground && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp() && i < 1000; ++i) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    signals::install();
    if (job == Job::kBackgroundFlush) {
      terminal::discard_typed_ahead();
      terminal::KeyByKeyMode mode;
      ::_exit(mode.active() ? 2 : 0);
    }
    {
      terminal::KeyByKeyMode mode;
      [[maybe_unused]] ssize_t n = ::write(ready, mode.active() ? "y" : "n", 1);
      while (!signals::quit_requested()) ::pause();
    }
    ::_exit(0);
  }

  int master_ = -1, watcher_ = -1, ready_ = -1, report_ = -1;
  pid_t leader_ = -1, job_ = -1;
  std::string name_;
  termios before_{};
};

class EndingSignals : public testing::TestWithParam<int> {};

TEST_P(EndingSignals, GiveTheTerminalBackThenEndTheProcessAsTheSignal) {
  const int number = GetParam();
  JobOnTerminal job(Job::kKeyPause, true);
  ASSERT_TRUE(job.started());
  ASSERT_TRUE(job.ready());
  ASSERT_TRUE(job.key_by_key());
  job.send(number);
  const int status = job.next_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), number);
  EXPECT_TRUE(job.mode_as_before());
}

// The faults are among them when another process sends them (here the test).
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                         SIGPROF, SIGRTMIN, SIGRTMAX, SIGSEGV, SIGBUS, SIGFPE, SIGILL),
                         [](const auto& info) { return std::to_string(info.param); });

class StopSignals : public testing::TestWithParam<int> {};

TEST_P(StopSignals, GiveTheTerminalBackWhileStoppedAndTakeItAgainOnContinue) {
  const int number = GetParam();
  JobOnTerminal job(Job::kKeyPause, true);
  ASSERT_TRUE(job.started());
  ASSERT_TRUE(job.ready());
  job.send(number);
  int status = job.next_status();
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_EQ(WSTOPSIG(status), number);
  EXPECT_TRUE(job.mode_as_before());

  job.send(SIGCONT);
  EXPECT_TRUE(job.becomes_key_by_key(true));
  job.send(SIGTERM);
  status = job.next_status();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(job.mode_as_before());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const auto& info) { return std::to_string(info.param); });

// A background job neither flushes the terminal nor changes its mode, and is
// never stopped for trying.
TEST(BackgroundJob, LeavesTheTerminalAloneAndIsNotStopped) {
  JobOnTerminal job(Job::kBackgroundFlush, false);
  ASSERT_TRUE(job.started());
  const int status = job.next_status();
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSTOPPED(status) ? "stopped by " + std::to_string(WSTOPSIG(status))
                                                         : "status " + std::to_string(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "key-by-key mode was taken in the background";
  EXPECT_TRUE(job.mode_as_before());
}

// ---------------------------------------------------------------------------
// Without a terminal.

TEST(Signals, AnEndingSignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGUSR1, SIG_IGN);
        signals::install();
        ::raise(SIGUSR1);
        ::_exit(7);
      },
      testing::ExitedWithCode(7), "");
}

TEST(Signals, InstallClearsTheRequestsAndTheSignalPipeWakes) {
  EXPECT_EXIT(
      {
        signals::install();
        ::raise(SIGTERM);
        ::raise(SIGINT);
        const bool seen = signals::quit_requested() && signals::pending_interrupts() == 1;
        char byte;
        const bool woke = ::read(signals::wake_fd(), &byte, 1) == 1;
        signals::restore();
        signals::install();
        const bool cleared = !signals::quit_requested() && signals::pending_interrupts() == 0;
        ::_exit(seen && woke && cleared ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// What a sanitizer's fault handler stands for here.
void previous_fault_handler(int, siginfo_t*, void*) { ::_exit(42); }

void install_previous_fault_handler() {
  struct sigaction previous {};
  previous.sa_sigaction = previous_fault_handler;
  previous.sa_flags = SA_SIGINFO;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(s, &previous, nullptr);
}

TEST(Signals, AFaultOfTheProgramsOwnGoesToTheHandlerThereWasBefore) {
  EXPECT_EXIT(
      {
        install_previous_fault_handler();
        signals::install();
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        ::_exit(7);
      },
      testing::ExitedWithCode(42), "");
}

[[noreturn]] void send_fault_to_itself(int number) {
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  install_previous_fault_handler();
  signals::install();
  ::kill(::getpid(), number);
  ::_exit(7);
}

TEST(Signals, AFaultSentByAnotherProcessEndsTheProcessWhateverHandledItBefore) {
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(number));
    EXPECT_EXIT(send_fault_to_itself(number), testing::KilledBySignal(number), "");
  }
}

[[noreturn]] void write_past_the_limit() {
  signals::install();
  char path[] = "/tmp/ornavel-fsize-XXXXXX";
  const int fd = ::mkstemp(path);
  ::unlink(path);
  rlimit small{16, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &small);
  char bytes[64] = {};
  const bool limited = ::write(fd, bytes, sizeof bytes) == 16;
  const bool refused = ::write(fd, bytes, sizeof bytes) == -1 && errno == EFBIG;
  ::_exit(limited && refused ? 0 : 1);
}

// A write past the file size limit fails with EFBIG and ends nothing.
TEST(Signals, TheProgramsOwnWritePastTheFileSizeLimitIsAFailedWrite) {
  EXPECT_EXIT(write_past_the_limit(), testing::ExitedWithCode(0), "");
}

// A file watched by RemovedOnEnding is gone when a signal ends the process,
// also when another thread takes the signal, with the program's handlers and
// without them; a signal that ends nothing leaves it.
TEST(Signals, AWatchedFileIsRemovedWhenASignalEndsTheProcess) {
  struct Case {
    bool installed;
    int number;
    bool ends;
  };
  const Case cases[] = {{true, SIGUSR1, true},  {false, SIGUSR1, true}, {false, SIGTERM, true},
                        {true, SIGTERM, false}, {false, SIGHUP, true},  {true, SIGRTMIN, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed ? "installed, " : "not installed, ") + strsignal(c.number));
    char path[] = "/tmp/ornavel-watched-XXXXXX";
    ASSERT_GE(::mkstemp(path), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      if (c.installed) signals::install();
      signals::RemovedOnEnding removed;
      removed.watch(path);
      std::atomic<bool> go{false};
      std::thread other([&] {
        while (!go) std::this_thread::yield();
        ::kill(::getpid(), c.number);
        std::this_thread::sleep_for(milliseconds(200));
      });
      // Blocked here once the other thread runs: only that one can take it.
      sigset_t just_this;
      sigemptyset(&just_this);
      sigaddset(&just_this, c.number);
      pthread_sigmask(SIG_BLOCK, &just_this, nullptr);
      go = true;
      other.join();
      removed.forget();
      ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool there = ::access(path, F_OK) == 0;
    ::unlink(path);
    if (c.ends) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number) << status;
      EXPECT_FALSE(there);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
      EXPECT_TRUE(there);
    }
  }
}

// Started with 0, 1 and 2 closed: they are held on /dev/null, and the signal
// pipe lands above them.
TEST(Descriptors, ClosedStandardDescriptorsAreHeldAndNothingElseTakesThem) {
  EXPECT_EXIT(
      {
        for (int fd = 0; fd <= 2; ++fd) ::close(fd);
        const bool reserved = descriptors::reserve_standard().empty();
        char byte;
        const bool empty_input = ::read(0, &byte, 1) == 0;
        const bool output_lost = ::write(1, "x", 1) == 1 && ::write(2, "x", 1) == 1;
        signals::install();
        const bool above = signals::wake_fd() > 2;
        ::_exit(reserved && empty_input && output_lost && above ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::close(0);
        signals::install();  // no reservation: the pipe must still stay off 0
        ::_exit(signals::wake_fd() > 2 && ::fcntl(0, F_GETFD) == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ornavel
