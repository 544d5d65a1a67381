// Time to the first complete frame, measured from outside: the probe starts a
// program, notes the time, and polls the X server until a window of that
// process is mapped and shows a pixel of pure red (the marker colour of the
// chart, which is plotted last; the floor program's whole frame). Programs
// are measured alternately, N times each after one warm-up run, and the
// medians compared.
//
// Usage: first_frame_probe [--runs N] <table.csv> <ornavel> <window_floor>
// Exit 77 when there is no X display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(1);

int ignore_x_error(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

class WindowWatcher {
 public:
  explicit WindowWatcher(Display* display)
      : display_(display), pid_atom_(XInternAtom(display, "_NET_WM_PID", False)) {}

  // A mapped top-level window of process `pid`, if there is one yet.
  std::optional<Window> find_window(pid_t pid) {
    Window root_return, parent_return, *children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent_return, &children, &count)) {
      return found;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (owner(children[i]) != pid) continue;
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
        found = children[i];
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // True when the window shows at least one pixel of pure red.
  bool shows_red(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool red = false;
    const unsigned long wanted = image->red_mask;
    const unsigned long all = image->red_mask | image->green_mask | image->blue_mask;
    if (image->bits_per_pixel == 32) {
      for (int y = 0; y < image->height && !red; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
          if ((row[x] & all) == wanted) {
            red = true;
            break;
          }
        }
      }
    } else {
      for (int y = 0; y < image->height && !red; ++y) {
        for (int x = 0; x < image->width && !red; ++x) red = (XGetPixel(image, x, y) & all) == wanted;
      }
    }
    XDestroyImage(image);
    return red;
  }

 private:
  pid_t owner(Window window) {
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display_, window, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      if (items == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return pid;
  }

  Display* display_;
  Atom pid_atom_;
};

struct Program {
  std::string name;
  std::string path;
  std::string directory;  // its current directory
};

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Milliseconds from the start of the process to its first red pixel on screen.
std::optional<double> time_to_first_frame(WindowWatcher& watcher, const Program& program) {
  int input[2];  // standard input: a pipe that stays silent (the program waits at its prompt)
  if (::pipe(input) != 0) return std::nullopt;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (::chdir(program.directory.c_str()) != 0 || null < 0) _exit(126);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(input[1]);
    ::execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(input[0]);
  std::optional<double> result;
  while (Clock::now() - start < kTimeout) {
    if (const std::optional<Window> window = watcher.find_window(pid); window && watcher.shows_red(*window)) {
      result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {  // ended without a frame
      ::close(input[1]);
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  stop(pid);
  ::close(input[1]);
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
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
  if (display == nullptr) {
    std::printf("first frame: no X display; skipped\n");
    return 77;
  }
  XSetErrorHandler(ignore_x_error);
  WindowWatcher watcher(display);

  namespace fs = std::filesystem;
  char dir_template[] = "/tmp/ornavel-frame-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) return 2;
  std::error_code copy_error;
  fs::copy_file(argv[first], fs::path(dir) / "elements.csv", copy_error);
  if (copy_error) {
    std::fprintf(stderr, "first frame: cannot copy %s: %s\n", argv[first], copy_error.message().c_str());
    fs::remove_all(dir);
    return 2;
  }
  const Program programs[] = {
      {"ornavel", fs::absolute(argv[first + 1]).string(), dir},
      {"window_floor", fs::absolute(argv[first + 2]).string(), dir},
  };

  std::vector<double> times[2];
  bool failed = false;
  for (int run = -1; run < runs && !failed; ++run) {  // run -1 warms the caches up
    for (int k = 0; k < 2; ++k) {
      const int p = (run + k) % 2 == 0 ? 0 : 1;  // alternate which one goes first
      const std::optional<double> ms = time_to_first_frame(watcher, programs[p]);
      if (!ms) {
        std::fprintf(stderr, "first frame: %s showed no frame within %lld s\n", programs[p].name.c_str(),
                     static_cast<long long>(kTimeout.count()));
        failed = true;
        break;
      }
      if (run >= 0) times[p].push_back(*ms);
    }
  }
  fs::remove_all(dir);
  XCloseDisplay(display);
  if (failed) return 1;

  const double ours = median(times[0]);
  const double floor = median(times[1]);
  const double ratio = ours / floor;
  for (int p = 0; p < 2; ++p) {  // every run, for the spread
    std::printf("%s, ms:", programs[p].name.c_str());
    for (double t : times[p]) std::printf(" %.0f", t);
    std::printf("\n");
  }
  std::printf("== Time to the first complete frame under Xvfb (process start to a red pixel on screen, median of %d runs)\n",
              runs);
  std::printf("  %-30s %9.2f ms   | %-38s %9.2f ms   | ratio %6.3f | goal: ratio <= 1.2 %s\n",
              "ornavel, shipped table", ours, "window_floor (960x600, one frame)", floor, ratio,
              ratio <= 1.2 ? "met" : "MISSED");
  std::printf("  goals met: %d, missed: %d\n", ratio <= 1.2 ? 1 : 0, ratio <= 1.2 ? 0 : 1);
  return 0;
}
