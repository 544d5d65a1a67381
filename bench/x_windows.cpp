/*
 * Starts a benchmark's program on a pipe or pseudo-terminal, polls the X server until a viewable
 * window carries its process id, and later ends the process. Started carries the pid and the input
 * descriptor from start() through wait_for_window() to stop(), with -1 marking what is not held.
 * The rest reads a window's pixels, sets up the programs' working directory and reduces samples to
 * percentiles.
 */
#include "x_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <thread>

namespace ornavel::bench {

namespace {
// Xlib's default handler ends the process on a protocol error; with this one the failed request
// just reports failure to its caller, as when a window vanishes between two calls.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

void ignore_x_errors() { XSetErrorHandler(ignore_x_error); }

WindowWatcher::WindowWatcher(Display* display)
    : display_(display), pid_atom_(XInternAtom(display, "_NET_WM_PID", False)) {}

std::optional<Window> WindowWatcher::find_window(pid_t pid) {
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

bool WindowWatcher::shows_red(Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool red = false;
  // Full red with no green or blue equals the red mask itself: with masks ff0000, ff00 and ff,
  // only ff0000 matches. Masking with `all` first drops padding or alpha bits.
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

pid_t WindowWatcher::owner(Window window) {
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = -1;
  if (XGetWindowProperty(display_, window, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, hence the cast.
    if (items == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

Started start(const Program& program, Input input) {
  Started started;
  int child_in = -1;
  int pipe_ends[2] = {-1, -1};
  if (input == Input::kSilentPipe) {
    if (::pipe(pipe_ends) != 0) return started;
    child_in = pipe_ends[0];
    started.input = pipe_ends[1];
  } else {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return started;
    started.input = master;
  }
  // These pointers borrow the strings of `program`, which must stay alive until execv has used
  // them.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.path.c_str()));
  for (const std::string& arg : program.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Taken before the fork, so times counted from it include process creation and loading.
  started.at = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return started;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (::chdir(program.directory.c_str()) != 0 || null < 0) _exit(126);
    // The new session must come before the open: a process gains a controlling terminal that way
    // only as a session leader without one.
    if (input == Input::kTerminal) {
      ::setsid();
      const int slave = ::open(::ptsname(started.input), O_RDWR);  // becomes the controlling terminal
      if (slave < 0) _exit(126);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
    } else {
      ::dup2(child_in, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
    }
    ::dup2(null, STDERR_FILENO);
    // Drops inherited descriptors, among them the pipe's write end; a child holding that itself
    // would never see end of file on its input.
    for (int fd = 3; fd < 64; ++fd) ::close(fd);
    ::execv(program.path.c_str(), argv.data());
    // _exit leaves the parent's copied stdio buffers unflushed and its exit handlers unrun.
    _exit(127);
  }
  if (child_in >= 0) ::close(child_in);
  started.pid = pid;
  return started;
}

void stop(Started& started) {
  if (started.pid > 0) {
    ::kill(started.pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status;
    // Zero means still running. The pid ends the loop by reaping the child, and so does -1,
    // returned when wait_for_window() has already reaped it.
    while (::waitpid(started.pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(started.pid, SIGKILL);
        ::waitpid(started.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (started.input >= 0) ::close(started.input);
  started.pid = -1;
  started.input = -1;
}

std::optional<Window> wait_for_window(WindowWatcher& watcher, pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (auto window = watcher.find_window(pid)) return window;
    // A program that exits early is reaped here and ends the wait at once instead of using up the
    // timeout.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

TableDirectory::TableDirectory(const char* what, const std::string& table) {
  namespace fs = std::filesystem;
  char dir_template[] = "/tmp/ornavel-bench-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) {
    std::fprintf(stderr, "%s: cannot make a directory in /tmp\n", what);
    return;
  }
  std::error_code copy_error;
  fs::copy_file(table, fs::path(dir) / "elements.csv", copy_error);
  if (copy_error) {
    std::fprintf(stderr, "%s: cannot copy %s: %s\n", what, table.c_str(), copy_error.message().c_str());
    fs::remove_all(dir);
    return;
  }
  // Set only once the copy is in place, so ready() stays false after either failure and the
  // destructor then removes nothing.
  path_ = dir;
}

TableDirectory::~TableDirectory() {
  if (ready()) std::filesystem::remove_all(path_);
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// Sorts its own copy and interpolates between neighbouring ranks; `p` must lie in 0 to 1. For 10,
// 20, 30, 40 and p = 0.9 the rank is 2.7, giving 30 + 10 * 0.7 = 37. At p = 1 `high` is held at
// the last index.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = p * static_cast<double>(values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(rank);
  const std::size_t high = std::min(values.size() - 1, low + 1);
  return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

}  // namespace ornavel::bench
