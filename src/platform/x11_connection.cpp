#include "platform/x11_connection.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix_terminal.hpp"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define ORNAVEL_HAVE_XLIB 1
#endif

namespace ornavel::x11 {

#if defined(ORNAVEL_HAVE_XLIB)
namespace {

std::atomic<bool> g_lost{false};
std::atomic<::Display*> g_watched{nullptr};

// The Xlib calls a wait needs, looked up when a connection is watched.
struct WaitCalls {
  decltype(&XFlush) flush = nullptr;
  decltype(&XEventsQueued) events_queued = nullptr;
  decltype(&XConnectionNumber) connection_number = nullptr;
};
WaitCalls g_calls;

void say_lost() {
  static constexpr char kLine[] = "ornavel: lost the connection to the display\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

int on_io_error(::Display* display) {
  if (display != nullptr && display == g_watched.load()) {
    if (!g_lost.exchange(true)) say_lost();
    return 0;  // Xlib goes on to the exit handler below, which returns too
  }
  say_lost();
  terminal::give_back_in_handler();
  ::_exit(255);
}

void on_io_error_exit(::Display*, void*) {}

// The Xlib that SDL loaded, if it did; SDL keeps it loaded while video runs.
template <class F>
F xlib_function(const char* name) {
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  void* function = ::dlsym(xlib, name);
  ::dlclose(xlib);
  return reinterpret_cast<F>(function);
}

}  // namespace

void catch_breaks() {
  g_lost = false;
  g_watched = nullptr;
  if (auto set = xlib_function<decltype(&XSetIOErrorHandler)>("XSetIOErrorHandler")) set(on_io_error);
}

// Letting a break return needs Xlib 1.7 or later; without it the break ends
// the process as for any other connection.
void watch(void* display) {
  auto* connection = static_cast<::Display*>(display);
  if (auto set = xlib_function<decltype(&XSetIOErrorExitHandler)>("XSetIOErrorExitHandler")) {
    set(connection, on_io_error_exit, nullptr);
    g_watched = connection;
  }
  g_calls.flush = xlib_function<decltype(&XFlush)>("XFlush");
  g_calls.events_queued = xlib_function<decltype(&XEventsQueued)>("XEventsQueued");
  g_calls.connection_number = xlib_function<decltype(&XConnectionNumber)>("XConnectionNumber");
}

void unwatch() { g_watched = nullptr; }

bool lost() { return g_lost.load(); }

bool flushed_and_idle() {
  ::Display* display = g_watched.load();
  if (display == nullptr || g_lost || g_calls.flush == nullptr || g_calls.events_queued == nullptr) {
    return false;
  }
  g_calls.flush(display);
  if (g_lost) return false;
  // Not QueuedAlready: that counts only Xlib's own queue, while a reply
  // awaited earlier (the XSync after a present) may have brought events that
  // wait in the XCB queue below it, already off the socket, so a poll on the
  // descriptor would sleep through them. QueuedAfterReading moves those into
  // Xlib's queue first, and reads what the socket holds without blocking.
  return g_calls.events_queued(display, QueuedAfterReading) == 0 && !g_lost;
}

bool window_manager_grants_fullscreen() {
  ::Display* display = g_watched.load();
  auto intern = xlib_function<decltype(&XInternAtom)>("XInternAtom");
  auto get_property = xlib_function<decltype(&XGetWindowProperty)>("XGetWindowProperty");
  auto root_of = xlib_function<decltype(&XDefaultRootWindow)>("XDefaultRootWindow");
  auto release = xlib_function<decltype(&XFree)>("XFree");
  if (display == nullptr || g_lost || intern == nullptr || get_property == nullptr ||
      root_of == nullptr || release == nullptr) {
    return false;
  }
  const Window root = root_of(display);
  // A compliant window manager keeps a window of its own named on the root.
  auto window_property = [&](Window window, Atom name, Atom type, long length,
                             unsigned long& count) -> unsigned char* {
    Atom actual = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    if (get_property(display, window, name, 0, length, False, type, &actual, &format, &count,
                     &after, &data) != Success || data == nullptr) {
      return nullptr;
    }
    if (actual != type || format != 32) {
      release(data);
      count = 0;
      return nullptr;
    }
    return data;
  };
  unsigned long count = 0;
  unsigned char* check = window_property(root, intern(display, "_NET_SUPPORTING_WM_CHECK", False),
                                         XA_WINDOW, 1, count);
  if (check == nullptr) return false;
  release(check);
  unsigned char* supported =
      window_property(root, intern(display, "_NET_SUPPORTED", False), XA_ATOM, 4096, count);
  if (supported == nullptr) return false;
  const Atom fullscreen = intern(display, "_NET_WM_STATE_FULLSCREEN", False);
  bool found = false;
  // Format 32 properties come as longs, whatever the size of an atom.
  const auto* atoms = reinterpret_cast<const unsigned long*>(supported);
  for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
  release(supported);
  return found && !g_lost;
}

void paint_black_when_shown(unsigned long window) {
  ::Display* display = g_watched.load();
  auto set_background = xlib_function<decltype(&XSetWindowBackground)>("XSetWindowBackground");
  auto black = xlib_function<decltype(&XBlackPixel)>("XBlackPixel");
  auto screen = xlib_function<decltype(&XDefaultScreen)>("XDefaultScreen");
  if (display == nullptr || set_background == nullptr || black == nullptr || screen == nullptr) return;
  set_background(display, window, black(display, screen(display)));
}

int descriptor() {
  ::Display* display = g_watched.load();
  if (display == nullptr || g_calls.connection_number == nullptr) return -1;
  return g_calls.connection_number(display);
}

void set_utf8_title(unsigned long window, const char* title) {
  ::Display* display = g_watched.load();
  if (display == nullptr || g_lost) return;
  static const auto intern = xlib_function<decltype(&XInternAtom)>("XInternAtom");
  static const auto change = xlib_function<decltype(&XChangeProperty)>("XChangeProperty");
  if (intern == nullptr || change == nullptr) return;
  const Atom utf8 = intern(display, "UTF8_STRING", False);
  int length = 0;
  while (title[length] != '\0') ++length;
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    change(display, static_cast<Window>(window), intern(display, name, False), utf8, 8, PropModeReplace,
           reinterpret_cast<const unsigned char*>(title), length);
  }
}

#else
void catch_breaks() {}
void watch(void*) {}
void unwatch() {}
bool lost() { return false; }
bool flushed_and_idle() { return false; }
int descriptor() { return -1; }
void paint_black_when_shown(unsigned long) {}
bool window_manager_grants_fullscreen() { return false; }
void set_utf8_title(unsigned long, const char*) {}
#endif

}  // namespace ornavel::x11
