// Peak resident size of the whole program - in-memory screen, standard input
// answering ENTER at once, the table read from the current directory - on the
// shipped table, on a table with one 1 GiB field and on a table of 10 million
// records. Each table is fed through a FIFO named elements.csv (so no large
// file is written) to a fresh child process, which reports its own VmHWM;
// the ru_maxrss that wait4() gives is shown beside it.
//
// With --window, also the real program in its window on the shipped table and
// the 1 GiB field (needs an X display).
//
// Usage: peak_memory [--runs N] [--window <ornavel>]   (the child runs as: peak_memory --child)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program/main_sequence.hpp"
#include "support/null_display.hpp"
#include "platform/posix/posix_console.hpp"
#include "platform/posix/posix_files.hpp"
#include "screen/chart_screen.hpp"
#include "platform/posix/stdin_key_decoder.hpp"
#include "tables.hpp"

namespace ornavel::bench {
namespace {

// Keys from the bytes of standard input, as the program takes them when
// standard input is not a terminal.
class StdinKeyboard final : public Keyboard {
 public:
  KeyEvent wait_key() override {
    for (;;) {
      std::uint8_t byte;
      if (::read(STDIN_FILENO, &byte, 1) != 1) return KeyEvent::of(KeyKind::kEndOfInput);
      if (std::optional<KeyEvent> key = decoder_.feed(byte)) return *key;
    }
  }
  void flush() override {}
  void wait_any_key() override {}
  void bell() override {}

 private:
  StdinKeyDecoder decoder_;
};

constexpr const char* kPeakFile = "peak.txt";

// The program, then its own high-water mark (VmHWM, in kB) into peak.txt: the
// figure of this process image alone, whatever the parent held at fork time.
int run_child() {
  int exit_code;
  {
    ChartScreen screen;
    testing::NullDisplay display;
    StdinKeyboard keyboard;
    PosixConsole console;
    PosixFileSystem files;
    Devices devices{screen, display, keyboard, console, files};
    exit_code = run_chart(devices);
  }
  std::ifstream status("/proc/self/status");
  std::ofstream peak(kPeakFile);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) peak << std::atol(line.c_str() + 6) << "\n";
  }
  return exit_code;
}

// Writes a table into the FIFO; false once the reader has gone (EPIPE).
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
      written_ += static_cast<std::uint64_t>(n);
    }
    return true;
  }
  std::uint64_t written() const { return written_; }

 private:
  int fd_;
  std::uint64_t written_ = 0;
};

std::string repeated_to(std::string_view pattern, std::size_t size) {
  std::string block;
  while (block.size() < size) block += pattern;
  block.resize(size);
  return block;
}

bool feed_shipped(Sink& sink) { return sink.write(shipped_table()); }

// A first record whose decay-mode field is a quoted text of 1 GiB (commas and
// line ends inside it), then the shipped records.
bool feed_one_huge_field(Sink& sink) {
  const TableLines& lines = shipped_lines();
  const std::string mebibyte = repeated_to("B-=100, EC=0.5\r\nA=2 ", std::size_t{1} << 20);
  if (!sink.write(lines.header) || !sink.write("huge,100,160,1,1,5.5,s,\"")) return false;
  for (int i = 0; i < 1024; ++i) {
    if (!sink.write(mebibyte)) return false;
  }
  if (!sink.write("\",\"0+\",2000\r\n")) return false;
  for (const std::string& record : lines.records) {
    if (!sink.write(record)) return false;
  }
  return true;
}

constexpr std::size_t kManyRecords = 10'000'000;

// The shipped records over and over, 10 million of them.
bool feed_many_records(Sink& sink) {
  const TableLines& lines = shipped_lines();
  if (!sink.write(lines.header)) return false;
  std::string batch;
  for (std::size_t k = 0; k < kManyRecords; ++k) {
    batch += lines.records[k % lines.records.size()];
    if (batch.size() >= (std::size_t{1} << 20)) {
      if (!sink.write(batch)) return false;
      batch.clear();
    }
  }
  return sink.write(batch);
}

struct Table {
  const char* name;
  std::function<bool(Sink&)> feed;
};

struct Sample {
  long peak_kib = 0;     // VmHWM of the program
  long maxrss_kib = 0;   // ru_maxrss, which also counts what the fork copied
  double seconds = 0;
  std::uint64_t fed = 0;
  bool fed_whole = false;
  int exit_code = -1;
  std::string diagnostic;  // the child's first line on standard error
};

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

// VmHWM of a running process, in KiB; -1 when it cannot be read.
long peak_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// `window_program` empty: the program in this process image (--child), its
// answer typed before it starts. Else that program, the real one in its
// window, answered only once the whole table was fed and its peak stayed the
// same for a second (it waits at the prompt): its peak is read from outside.
Sample measure(const Table& table, const std::string& window_program = {}) {
  const bool window = !window_program.empty();
  char dir_template[] = "/tmp/ornavel-peak-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) die("mkdtemp");
  const std::string fifo = std::string(dir) + "/" + std::string(kTableName);
  const std::string errors = std::string(dir) + "/stderr.txt";
  const std::string peak = std::string(dir) + "/" + kPeakFile;
  if (::mkfifo(fifo.c_str(), 0600) != 0) die("mkfifo");

  int answer[2];  // standard input: ENTER, typed now or once the window program waits
  if (::pipe(answer) != 0) die("pipe");
  if (!window) {
    if (::write(answer[1], "\r\n", 2) != 2) die("write");
    ::close(answer[1]);
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::chdir(dir) != 0 || null < 0 || err < 0) _exit(126);
    ::dup2(answer[0], STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (window) {
      ::close(answer[1]);
      ::execl(window_program.c_str(), window_program.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl("/proc/self/exe", "peak_memory", "--child", static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  ::close(answer[0]);

  Sample sample;
  std::atomic<bool> opened{false};
  std::atomic<bool> feed_done{false};
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the child to open the table
    opened = true;
    if (fd < 0) return;
    Sink sink(fd);
    sample.fed_whole = table.feed(sink);
    sample.fed = sink.written();
    ::close(fd);
    feed_done = true;
  });

  long window_peak = -1;
  if (window) {
    int steady = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (steady < 10 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long now = peak_of(pid);
      if (now < 0) break;  // it ended
      steady = (now == window_peak && feed_done) ? steady + 1 : 0;
      window_peak = now;
    }
    [[maybe_unused]] ssize_t typed = ::write(answer[1], "\r\n", 2);
    ::close(answer[1]);
  }

  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) die("wait4");
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child that never opened the table must not leave the writer waiting.
  if (!opened) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  writer.join();

  sample.maxrss_kib = usage.ru_maxrss;
  sample.peak_kib = window ? window_peak : std::atol(first_line(peak).c_str());
  sample.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  sample.diagnostic = first_line(errors);
  ::unlink(fifo.c_str());
  ::unlink(errors.c_str());
  ::unlink(peak.c_str());
  ::rmdir(dir);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  if (argc == 2 && std::strcmp(argv[1], "--child") == 0) return run_child();
  int runs = 3;
  std::string window_program;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--window") == 0) window_program = argv[i + 1];
  }
  std::signal(SIGPIPE, SIG_IGN);

  const Table tables[] = {
      {"shipped table", feed_shipped},
      {"one 1 GiB field", feed_one_huge_field},
      {"10 million records", feed_many_records},
  };
  std::vector<std::vector<Sample>> samples(std::size(tables));
  for (int run = 0; run < runs; ++run) {
    for (std::size_t t = 0; t < std::size(tables); ++t) samples[t].push_back(measure(tables[t]));
  }

  std::printf("== Peak resident size of the whole program (VmHWM of a fresh process per table, "
              "median of %d runs)\n", runs);
  bool broken = false;
  int met = 0, missed = 0;
  double shipped_mib = 0;
  for (std::size_t t = 0; t < std::size(tables); ++t) {
    std::vector<double> peaks, maxrss, seconds;
    for (const Sample& s : samples[t]) {
      peaks.push_back(static_cast<double>(s.peak_kib) / 1024.0);
      maxrss.push_back(static_cast<double>(s.maxrss_kib) / 1024.0);
      seconds.push_back(s.seconds);
      if (!s.fed_whole || s.exit_code != 0 || s.peak_kib <= 0) broken = true;
    }
    const Sample& last = samples[t].back();
    const double peak = median(peaks);
    const double time = median(seconds);
    std::printf("  %-20s %6.2f MiB VmHWM (%.2f MiB ru_maxrss) | %10llu bytes fed%s in %.3f s (%.0f MB/s), exit %d",
                tables[t].name, peak, median(maxrss), static_cast<unsigned long long>(last.fed),
                last.fed_whole ? "" : " (NOT ALL READ)", time, static_cast<double>(last.fed) / time / 1e6,
                last.exit_code);
    if (t == 0) {
      shipped_mib = peak;
      std::printf("\n");
    } else {
      const double difference = peak - shipped_mib;
      const bool ok = std::abs(difference) <= 1.0;
      (ok ? met : missed) += 1;
      std::printf(" | %+.2f MiB against the shipped table | goal: within 1 MiB %s\n", difference,
                  ok ? "met" : "MISSED");
    }
    if (!last.diagnostic.empty()) std::printf("      its message: %s\n", last.diagnostic.c_str());
  }

  // The real program in its window: the graphics stack counts too.
  if (!window_program.empty()) {
    std::printf("== Peak resident size of the whole windowed process (the program itself, its window "
                "shown, VmHWM read at the prompt, median of %d runs)\n", runs);
    if (std::getenv("DISPLAY") == nullptr) {
      std::printf("  no X display; skipped\n");
    } else {
      for (std::size_t t = 0; t < 2; ++t) {
        std::vector<double> peaks;
        Sample last;
        for (int run = 0; run < runs; ++run) {
          last = measure(tables[t], window_program);
          peaks.push_back(static_cast<double>(last.peak_kib) / 1024.0);
          if (!last.fed_whole || last.exit_code != 0 || last.peak_kib <= 0) broken = true;
        }
        const double peak = median(peaks);
        const bool ok = peak <= 20.0 && last.peak_kib > 0;
        (ok ? met : missed) += 1;
        std::printf("  %-20s %6.2f MiB VmHWM | %10llu bytes fed%s, exit %d | goal: at most 20 MiB %s\n",
                    tables[t].name, peak, static_cast<unsigned long long>(last.fed),
                    last.fed_whole ? "" : " (NOT ALL READ)", last.exit_code, ok ? "met" : "MISSED");
        if (!last.diagnostic.empty()) std::printf("      its message: %s\n", last.diagnostic.c_str());
      }
    }
  }
  std::printf("  goals met: %d, missed: %d\n", met, missed);
  return broken ? 1 : 0;
}
