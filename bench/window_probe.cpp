// How the program waits and answers in its window, measured from outside
// against the smallest SDL2 program that waits with SDL_WaitEvent:
//   wake-ups: how often the processes' threads were woken (context switches
//     of every thread, from /proc) over 10 s while each waits at its prompt,
//     with the keys coming from the window (a terminal as standard input) and
//     with standard input a silent pipe;
//   key to pixels: the time from a key sent through XTest to the X server's
//     damage notice for the window (XDamage), the program typing a character
//     and taking it back with Backspace, the floor flipping its colour.
// Usage: window_probe [--seconds S] [--keys N] <table.csv> <ornavel> <window_floor>
// Exit 77 when there is no X display (or no XTest / XDamage on it).
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "x_windows.hpp"

namespace ornavel::bench {
namespace {

// Context switches of every thread of the process so far: each wake-up of a
// thread that sleeps ends in one.
long context_switches(pid_t pid) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return -1;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::atol(line.c_str() + line.find(':') + 1);
      }
    }
  }
  ::closedir(dir);
  return total;
}

struct Wakeups {
  std::string name;
  double per_second = -1;
  long counted = -1;
};

Wakeups measure_wakeups(WindowWatcher& watcher, const Program& program, Input input, double seconds) {
  Wakeups result{program.name + (input == Input::kTerminal ? ", keys from the window" : ", standard input a pipe")};
  Started started = start(program, input);
  if (started.pid > 0 && wait_for_window(watcher, started.pid, std::chrono::seconds(20))) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the first frame and its events settle
    const long before = context_switches(started.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long after = context_switches(started.pid);
    if (before >= 0 && after >= 0) {
      result.counted = after - before;
      result.per_second = static_cast<double>(result.counted) / seconds;
    }
  }
  stop(started);
  return result;
}

struct Latency {
  std::string name;
  std::vector<double> ms;
};

// Waits for the damage notice of `damage`; false after 2 s.
bool wait_for_damage(Display* display, int damage_event, Damage damage) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damage_event + XDamageNotify &&
          reinterpret_cast<XDamageNotifyEvent*>(&event)->damage == damage) {
        return true;
      }
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, 50);
  }
  return false;
}

Latency measure_latency(Display* display, int damage_event, WindowWatcher& watcher, const Program& program,
                        Input input, int keys) {
  Latency result{program.name, {}};
  Started started = start(program, input);
  const std::optional<Window> window =
      started.pid > 0 ? wait_for_window(watcher, started.pid, std::chrono::seconds(20)) : std::nullopt;
  if (window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    const Damage damage = XDamageCreate(display, *window, XDamageReportNonEmpty);
    XSync(display, False);
    const KeyCode letter = XKeysymToKeycode(display, XK_a);
    const KeyCode backspace = XKeysymToKeycode(display, XK_BackSpace);
    for (int i = 0; i < keys; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // Forget what was damaged so far, then one key press and release.
      XDamageSubtract(display, damage, None, None);
      XSync(display, False);
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
      }
      const KeyCode key = i % 2 == 0 ? letter : backspace;
      const auto sent = Clock::now();
      XTestFakeKeyEvent(display, key, True, CurrentTime);
      XTestFakeKeyEvent(display, key, False, CurrentTime);
      XFlush(display);
      if (!wait_for_damage(display, damage_event, damage)) break;
      result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    XDamageDestroy(display, damage);
    XSync(display, False);
  }
  stop(started);
  return result;
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  double seconds = 10;
  int keys = 100;
  int first = 1;
  while (argc - first > 3) {
    if (std::strcmp(argv[first], "--seconds") == 0) {
      seconds = std::max(1.0, std::atof(argv[first + 1]));
    } else if (std::strcmp(argv[first], "--keys") == 0) {
      keys = std::max(2, std::atoi(argv[first + 1]));
    } else {
      break;
    }
    first += 2;
  }
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: window_probe [--seconds S] [--keys N] <table.csv> <ornavel> <window_floor>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int damage_event = 0, damage_error = 0, xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) {
    std::printf("window probe: no X display with XTest and XDamage; skipped\n");
    return 77;
  }
  ignore_x_errors();
  WindowWatcher watcher(display);

  namespace fs = std::filesystem;
  const TableDirectory table_dir("window probe", argv[first]);
  if (!table_dir.ready()) return 2;
  const std::string& dir = table_dir.path();
  const std::string ornavel_path = fs::absolute(argv[first + 1]).string();
  const std::string floor_path = fs::absolute(argv[first + 2]).string();
  const Program ornavel{"ornavel", ornavel_path, {}, dir};
  const Program floor{"SDL_WaitEvent program", floor_path, {"--software"}, dir};
  const Program echo{"SDL_WaitEvent program echoing a key", floor_path, {"--software", "--echo"}, dir};

  const Wakeups wakeups[] = {
      measure_wakeups(watcher, ornavel, Input::kTerminal, seconds),
      measure_wakeups(watcher, ornavel, Input::kSilentPipe, seconds),
      measure_wakeups(watcher, floor, Input::kSilentPipe, seconds),
  };
  // Alternating halves, so that a busy moment of the machine hits both alike.
  Latency ours{"ornavel", {}}, theirs{echo.name, {}};
  for (int half = 0; half < 2; ++half) {
    for (const bool program_first : {half == 0, half != 0}) {
      Latency l = program_first ? measure_latency(display, damage_event, watcher, ornavel, Input::kTerminal, keys / 2)
                                : measure_latency(display, damage_event, watcher, echo, Input::kSilentPipe, keys / 2);
      Latency& into = program_first ? ours : theirs;
      into.ms.insert(into.ms.end(), l.ms.begin(), l.ms.end());
    }
  }
  XCloseDisplay(display);

  int met = 0, missed = 0;
  std::printf("== Wake-ups while waiting at the prompt (context switches of every thread over %.0f s)\n", seconds);
  for (const Wakeups& w : wakeups) {
    const bool program = w.name.rfind("ornavel", 0) == 0;
    if (w.counted < 0) {
      std::printf("  %-46s no figure (no window)\n", w.name.c_str());
      if (program) missed += 1;
      continue;
    }
    std::printf("  %-46s %6.2f per second (%ld counted)", w.name.c_str(), w.per_second, w.counted);
    if (program) {
      const bool ok = w.counted <= 1;
      (ok ? met : missed) += 1;
      std::printf(" | goal: at most 1 counted %s", ok ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  std::printf("== Key to changed pixels (XTest key to the window's XDamage notice, %d keys each)\n", keys);
  if (ours.ms.size() < 2 || theirs.ms.size() < 2) {
    std::printf("  no figure: ornavel %zu keys, floor %zu keys answered\n", ours.ms.size(), theirs.ms.size());
    missed += 1;
  } else {
    const double ratio = median(ours.ms) / median(theirs.ms);
    const bool ok = ratio <= 1.2;
    (ok ? met : missed) += 1;
    std::printf("  %-12s %6.2f ms (p90 %6.2f) | %-38s %6.2f ms (p90 %6.2f) | ratio %5.2f | goal: ratio <= 1.2 %s\n",
                "ornavel", median(ours.ms), percentile(ours.ms, 0.9), theirs.name.c_str(), median(theirs.ms),
                percentile(theirs.ms, 0.9), ratio, ok ? "met" : "MISSED");
  }
  std::printf("  goals met: %d, missed: %d\n", met, missed);
  return 0;
}
