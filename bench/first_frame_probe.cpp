// Time from process start to the chart visible, measured from outside: the
// probe starts a program, notes the time, and polls the X server until a
// window of that process is mapped and shows a pixel of pure red (the marker
// colour of the chart, which is plotted last; the floor programs' whole
// frame). Beside the program: the smallest SDL2 window with SDL's default
// (OpenGL) renderer, and the same with the software path the program takes.
// The three alternate, N runs each after one warm-up round; medians compared.
//
// Usage: first_frame_probe [--runs N] <table.csv> <ornavel> <window_floor>
// Exit 77 when there is no X display.
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "x_windows.hpp"

namespace ornavel::bench {
namespace {

constexpr auto kTimeout = std::chrono::seconds(20);

// Milliseconds from the start of the process to its first red pixel on
// screen. The window's pixels are read only when the server reports that the
// program drew into it (XDamage), so the probe does not slow the server down
// while the program works.
std::optional<double> time_to_first_frame(Display* display, int damage_event, WindowWatcher& watcher,
                                          const Program& program) {
  Started started = start(program, Input::kSilentPipe);
  if (started.pid < 0) return std::nullopt;
  std::optional<double> result;
  std::optional<Window> window;
  while (!window && Clock::now() - started.at < kTimeout) {
    window = watcher.find_window(started.pid);
    if (!window) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (window) {
    Damage damage = XDamageCreate(display, *window, XDamageReportNonEmpty);
    XSync(display, False);
    bool look = true;  // it may have drawn before the damage was watched
    while (Clock::now() - started.at < kTimeout) {
      // SDL makes a window anew for OpenGL: follow the one that is shown.
      if (const std::optional<Window> now = watcher.find_window(started.pid); now && *now != *window) {
        XDamageDestroy(display, damage);
        window = now;
        damage = XDamageCreate(display, *window, XDamageReportNonEmpty);
        XSync(display, False);
        look = true;
      }
      if (look) {
        XDamageSubtract(display, damage, None, None);
        if (watcher.shows_red(*window)) {
          result = std::chrono::duration<double, std::milli>(Clock::now() - started.at).count();
          break;
        }
        look = false;
      }
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damage_event + XDamageNotify) look = true;
      }
      if (!look) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, 20);
      }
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
  int runs = 15;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: first_frame_probe [--runs N] <table.csv> <ornavel> <window_floor>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int damage_event = 0, damage_error = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::printf("first frame: no X display with XDamage; skipped\n");
    return 77;
  }
  ignore_x_errors();
  WindowWatcher watcher(display);

  namespace fs = std::filesystem;
  const TableDirectory table_dir("first frame", argv[first]);
  if (!table_dir.ready()) return 2;
  const std::string& dir = table_dir.path();
  const std::string floor = fs::absolute(argv[first + 2]).string();
  const Program programs[] = {
      {"ornavel, shipped table", fs::absolute(argv[first + 1]).string(), {}, dir},
      {"SDL2 window, OpenGL renderer", floor, {}, dir},
      {"SDL2 window, software path", floor, {"--software"}, dir},
  };
  constexpr int kPrograms = 3;

  std::vector<double> times[kPrograms];
  bool failed = false;
  for (int run = -1; run < runs && !failed; ++run) {  // run -1 warms the caches up
    for (int k = 0; k < kPrograms; ++k) {
      const int p = (run + 1 + k) % kPrograms;  // rotate which one goes first
      const std::optional<double> ms = time_to_first_frame(display, damage_event, watcher, programs[p]);
      if (!ms) {
        std::fprintf(stderr, "first frame: %s showed no frame within %lld s\n", programs[p].name.c_str(),
                     static_cast<long long>(kTimeout.count()));
        failed = true;
        break;
      }
      if (run >= 0) times[p].push_back(*ms);
    }
  }
  XCloseDisplay(display);
  if (failed) return 1;

  for (int p = 0; p < kPrograms; ++p) {  // every run, for the spread
    std::printf("%s, ms:", programs[p].name.c_str());
    for (double t : times[p]) std::printf(" %.0f", t);
    std::printf("\n");
  }
  const double ours = median(times[0]);
  std::printf("== Start to chart visible under Xvfb (process start to a red pixel on screen, median of %d runs)\n",
              runs);
  int met = 0, missed = 0;
  const double goals[kPrograms] = {0, 0.5, 1.1};
  for (int p = 1; p < kPrograms; ++p) {
    const double theirs = median(times[p]);
    const double ratio = ours / theirs;
    const bool ok = ratio <= goals[p];
    (ok ? met : missed) += 1;
    std::printf("  %-24s %8.2f ms   | %-30s %8.2f ms   | ratio %6.3f | goal: ratio <= %.1f %s\n",
                programs[0].name.c_str(), ours, programs[p].name.c_str(), theirs, ratio, goals[p],
                ok ? "met" : "MISSED");
  }
  std::printf("  goals met: %d, missed: %d\n", met, missed);
  return 0;
}
