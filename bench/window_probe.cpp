// How the program waits and answers in its window, measured from outside
// against the smallest SDL2 program that waits with SDL_WaitEvent:
//   wake-ups: how often the processes' threads were woken (context switches
//     of every thread, from /proc) over 10 s while each waits at its prompt,
//     with the keys coming from the window (a terminal as standard input) and
//     with standard input a silent pipe;
//   key to pixels: the time from a key sent through XTest to the X server's
//     damage notice for the window (XDamage), the program typing a character
//     and taking it back with Backspace, the floor flipping its colour;
//   the same in the explorer (--explore): ']' and '[' in turn (every cell
//     and the legend change colour), and wheel steps in and out over the
//     chart; its wake-ups while it waits and the process's peak resident size.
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

// What one measured input is: the i-th of a run.
enum class Stimulus { kTypeAndErase, kViewKeys, kWheel };

void send(Display* display, Stimulus stimulus, int i) {
  switch (stimulus) {
    case Stimulus::kTypeAndErase:
    case Stimulus::kViewKeys: {
      const KeySym sym = stimulus == Stimulus::kTypeAndErase ? (i % 2 == 0 ? XK_a : XK_BackSpace)
                                                             : (i % 2 == 0 ? XK_bracketright : XK_bracketleft);
      const KeyCode key = XKeysymToKeycode(display, sym);
      XTestFakeKeyEvent(display, key, True, CurrentTime);
      XTestFakeKeyEvent(display, key, False, CurrentTime);
      break;
    }
    case Stimulus::kWheel: {
      const unsigned button = i % 2 == 0 ? 4 : 5;  // in, then out again
      XTestFakeButtonEvent(display, button, True, CurrentTime);
      XTestFakeButtonEvent(display, button, False, CurrentTime);
      break;
    }
  }
  XFlush(display);
}

Latency measure_latency(Display* display, int damage_event, WindowWatcher& watcher, const Program& program,
                        Input input, int keys, Stimulus stimulus = Stimulus::kTypeAndErase,
                        long* peak_kib = nullptr, bool full_screen = false) {
  Latency result{program.name, {}};
  Started started = start(program, input);
  const std::optional<Window> window =
      started.pid > 0 ? wait_for_window(watcher, started.pid, std::chrono::seconds(20)) : std::nullopt;
  if (window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    if (full_screen) {
      const KeyCode f11 = XKeysymToKeycode(display, XK_F11);
      XTestFakeKeyEvent(display, f11, True, CurrentTime);
      XTestFakeKeyEvent(display, f11, False, CurrentTime);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    // The pointer over the chart's part of the window, for the wheel.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, *window, &attributes) != 0) {
      XWarpPointer(display, None, *window, 0, 0, 0, 0, attributes.width / 3, attributes.height / 2);
    }
    const Damage damage = XDamageCreate(display, *window, XDamageReportNonEmpty);
    XSync(display, False);
    for (int i = 0; i < keys; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // Forget what was damaged so far, then one key press and release.
      XDamageSubtract(display, damage, None, None);
      XSync(display, False);
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
      }
      const auto sent = Clock::now();
      send(display, stimulus, i);
      if (!wait_for_damage(display, damage_event, damage)) break;
      result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    XDamageDestroy(display, damage);
    XSync(display, False);
    if (peak_kib != nullptr) {
      std::ifstream status("/proc/" + std::to_string(started.pid) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) *peak_kib = std::atol(line.c_str() + 6);
      }
    }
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
  const Program explorer{"ornavel --explore", ornavel_path, {"--explore"}, dir};

  const Wakeups wakeups[] = {
      measure_wakeups(watcher, ornavel, Input::kTerminal, seconds),
      measure_wakeups(watcher, ornavel, Input::kSilentPipe, seconds),
      measure_wakeups(watcher, explorer, Input::kTerminal, seconds),
      measure_wakeups(watcher, explorer, Input::kSilentPipe, seconds),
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
  long peak_kib = -1;
  const Latency view_keys = measure_latency(display, damage_event, watcher, explorer, Input::kTerminal, keys,
                                            Stimulus::kViewKeys, &peak_kib);
  const Latency wheel =
      measure_latency(display, damage_event, watcher, explorer, Input::kTerminal, keys, Stimulus::kWheel);
  long full_peak_kib = -1;
  const Latency full_keys = measure_latency(display, damage_event, watcher, explorer, Input::kTerminal, keys,
                                            Stimulus::kViewKeys, &full_peak_kib, true);
  int screen_w = DisplayWidth(display, DefaultScreen(display)), screen_h = DisplayHeight(display, DefaultScreen(display));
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
  std::printf("== The explorer: input to changed pixels (XTest to XDamage, %d each; window at its first size)\n", keys);
  const std::string full = "full screen " + std::to_string(screen_w) + "x" + std::to_string(screen_h);
  for (const Latency* l : {&view_keys, &wheel, &full_keys}) {
    const char* what = l == &view_keys ? "']' and '['" : l == &wheel ? "wheel in and out" : full.c_str();
    if (l->ms.size() < 2) {
      std::printf("  %-18s no figure (%zu answered)\n", what, l->ms.size());
      missed += 1;
      continue;
    }
    const bool ok = percentile(l->ms, 0.9) <= 16;
    (ok ? met : missed) += 1;
    std::printf("  %-18s %6.2f ms (p90 %6.2f) | floor %6.2f ms | goal: p90 <= 16 ms %s\n", what, median(l->ms),
                percentile(l->ms, 0.9), theirs.ms.size() >= 2 ? median(theirs.ms) : -1.0, ok ? "met" : "MISSED");
  }
  if (peak_kib < 0) {
    std::printf("  peak resident size: no figure\n");
    missed += 1;
  } else {
    const bool ok = peak_kib <= 40 * 1024;
    (ok ? met : missed) += 1;
    std::printf("  peak resident size after %d view changes: %.1f MiB | goal: <= 40 MiB %s\n", keys,
                peak_kib / 1024.0, ok ? "met" : "MISSED");
  }
  if (full_peak_kib >= 0) std::printf("  peak resident size at %s: %.1f MiB\n", full.c_str(), full_peak_kib / 1024.0);
  std::printf("  goals met: %d, missed: %d\n", met, missed);
  return 0;
}
