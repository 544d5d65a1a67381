#include "platform/x11_connection.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix_terminal.hpp"

#if __has_include(<X11/Xlib.h>)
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
  return g_calls.events_queued(display, QueuedAlready) == 0 && !g_lost;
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
void set_utf8_title(unsigned long, const char*) {}
#endif

}  // namespace ornavel::x11
