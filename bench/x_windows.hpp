#pragma once
// What the window benchmarks share: programs started from outside, their
// windows found on the X server by process id, and a look at their pixels.
#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ornavel::bench {

using Clock = std::chrono::steady_clock;

// Ignores X errors: windows come and go while a benchmark looks at them.
void ignore_x_errors();

class WindowWatcher {
 public:
  explicit WindowWatcher(Display* display);
  // A mapped top-level window of process `pid`, if there is one yet.
  std::optional<Window> find_window(pid_t pid);
  // True when the window shows at least one pixel of pure red.
  bool shows_red(Window window);

 private:
  pid_t owner(Window window);
  Display* display_;
  Atom pid_atom_;
};

struct Program {
  std::string name;
  std::string path;
  std::vector<std::string> args;
  std::string directory;  // its current directory
};

enum class Input {
  kSilentPipe,  // standard input a pipe that stays silent
  kTerminal,    // standard input and output a terminal of its own (keys from the window)
};

struct Started {
  pid_t pid = -1;
  int input = -1;  // the pipe's write end, or the terminal's master side
  Clock::time_point at;
};

// Starts the program (standard output and error to /dev/null).
Started start(const Program& program, Input input);
// SIGTERM, then SIGKILL after 5 s; closes its input.
void stop(Started& started);
// Waits up to `timeout` for a mapped window of the process.
std::optional<Window> wait_for_window(WindowWatcher& watcher, pid_t pid, std::chrono::milliseconds timeout);

// A directory of its own in /tmp holding a copy of a table as elements.csv,
// the current directory of the programs a benchmark starts; removed with it.
class TableDirectory {
 public:
  // `what` names the benchmark in the message when the copy fails.
  TableDirectory(const char* what, const std::string& table);
  ~TableDirectory();
  TableDirectory(const TableDirectory&) = delete;
  TableDirectory& operator=(const TableDirectory&) = delete;

  bool ready() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);

}  // namespace ornavel::bench
