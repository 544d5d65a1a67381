#include "platform/sdl/x11_connection.hpp"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_terminal.hpp"

#include "platform/sdl/x11_calls.hpp"

namespace ornavel::x11 {

namespace detail {
Guard& guard() {
  thread_local Guard g;
  return g;
}
void leave() { guard().depth = 0; }
}  // namespace detail

#if defined(ORNAVEL_HAVE_XLIB)
namespace {

std::atomic<bool> g_lost{false};
std::atomic<bool> g_set_up{false};
std::atomic<bool> g_window_destroyed{false};
std::atomic<::Display*> g_display{nullptr};
std::atomic<unsigned long> g_window{0};
// GLX's major opcode and first error code on the window's connection, 0 when
// the server has no GLX.
std::atomic<int> g_glx_request{0};
std::atomic<int> g_glx_first_error{0};

// The first protocol error of the set-up, kept as numbers: the handler only
// records, the words are made when asked for.
struct ErrorSeen {
  int code = 0;
  int request = 0;
  int minor = 0;
};
ErrorSeen g_set_up_error;
// Protocol errors already said on standard error, by code and request.
constexpr int kSaidCapacity = 32;
ErrorSeen g_said[kSaidCapacity];
int g_said_count = 0;

using detail::Calls;
Calls g_calls;
bool g_loaded = false;

void say(const char* text, std::size_t length) {
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, text, length);
}

int on_io_error(::Display*) {
  g_lost = true;
  if (detail::guard().depth > 0) {
    if (g_set_up) {
      static constexpr char kLine[] = "ornavel: lost the connection to the display\n";
      say(kLine, sizeof kLine - 1);
    }
    detail::guard().depth = 0;
    siglongjmp(detail::guard().return_point, 1);
  }
  // Not in a call of the program's: nothing to go back to.
  static constexpr char kLine[] = "ornavel: lost the connection to the display\n";
  say(kLine, sizeof kLine - 1);
  terminal::give_back_in_handler();
  ::_exit(255);
}

// True when the window's connection has come to its end (the server closed
// it): what a crash inside a call of the program's is checked against.
bool connection_ended() {
  ::Display* display = g_display.load();
  if (display == nullptr || g_calls.connection_number == nullptr) return false;
  const int fd = g_calls.connection_number(display);
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return false;
  if ((ready.revents & (POLLHUP | POLLERR)) != 0) return true;
  char byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The Wayland compositor's socket while the window is made on it: SDL 2.26
// meets a compositor that went away in the middle of its set-up with a crash
// (in SDL_Init) or an endless loop (waiting for the window's first
// configuration). Empty: not watched.
sockaddr_un g_wayland_socket{};
std::atomic<bool> g_watching_wayland{false};
timer_t g_wayland_timer{};
bool g_wayland_timer_made = false;
constexpr int kWaylandWatchSignal = 0;  // SIGRTMIN + this

// True when the compositor no longer takes connections (its socket is gone
// or refuses them). Only calls that are safe in a signal handler.
bool wayland_gone() {
  if (!g_watching_wayland || g_wayland_socket.sun_path[0] == '\0') return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int saved = errno;
  const bool gone = ::connect(fd, reinterpret_cast<const sockaddr*>(&g_wayland_socket), sizeof g_wayland_socket) != 0 &&
                    (errno == ECONNREFUSED || errno == ENOENT);
  ::close(fd);
  errno = saved;
  return gone;
}

// Every 100 ms while the window is made on Wayland: a compositor gone is
// the display failing to open, as a broken X connection is.
void on_wayland_watch(int, siginfo_t*, void*) {
  if (detail::guard().depth > 0 && wayland_gone()) on_io_error(nullptr);
}

struct sigaction g_previous_segv {};
struct sigaction g_previous_bus {};

// OpenGL on Mesa talks to the server through XCB as well, and meets a dead
// connection with a crash before Xlib notices anything. A crash inside a
// guarded call while the connection has ended is the display lost; any
// other crash is left to the handler that was there before (it happens again
// at once, as if this one never ran). The signal sent by another process
// (kill(), si_code zero or below) is no crash: it goes to that handler now.
void on_crash(int number, siginfo_t* info, void* context) {
  const bool sent = info != nullptr && info->si_code <= 0;
  if (!sent && detail::guard().depth > 0 && (connection_ended() || wayland_gone())) on_io_error(g_display.load());
  const struct sigaction& previous = number == SIGSEGV ? g_previous_segv : g_previous_bus;
  if (!sent) {
    ::sigaction(number, &previous, nullptr);
    return;
  }
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(number, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    ::sigaction(number, &previous, nullptr);
    terminal::give_back_in_handler();
    ::raise(number);  // not blocked here (SA_NODEFER): ends the process
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(number);
  }
}

// GLX's own codes for a drawable or window that does not exist (glxproto.h).
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadCurrentWindow = 5;
constexpr int kGlxBadCurrentDrawable = 11;
constexpr int kGlxBadWindow = 12;

// With OpenGL a present after the window was destroyed is a GLX SwapBuffers
// the server answers with GLX's BadDrawable, not the core one: the same news.
bool is_window_gone(const XErrorEvent& error) {
  if (error.error_code == BadWindow || error.error_code == BadDrawable) return true;
  const int glx_first = g_glx_first_error.load();
  if (glx_first == 0 || error.request_code != g_glx_request.load()) return false;
  const int glx_code = error.error_code - glx_first;
  return glx_code == kGlxBadDrawable || glx_code == kGlxBadCurrentWindow ||
         glx_code == kGlxBadCurrentDrawable || glx_code == kGlxBadWindow;
}

int on_protocol_error(::Display* display, XErrorEvent* error) {
  if (!g_set_up) {
    if (g_set_up_error.code == 0) {
      g_set_up_error = {error->error_code, error->request_code, error->minor_code};
    }
    return 0;
  }
  const unsigned long window = g_window.load();
  if (is_window_gone(*error) && window != 0 && (error->resourceid == window || g_window_destroyed)) {
    g_window_destroyed = true;  // by another client: the window is closed
    return 0;
  }
  for (int i = 0; i < g_said_count; ++i) {
    if (g_said[i].code == error->error_code && g_said[i].request == error->request_code) return 0;
  }
  if (g_said_count < kSaidCapacity) {
    g_said[g_said_count++] = {error->error_code, error->request_code, error->minor_code};
  }
  char text[128] = "?";
  if (g_calls.get_error_text != nullptr) g_calls.get_error_text(display, error->error_code, text, sizeof text);
  char line[256];
  const int length = std::snprintf(line, sizeof line, "ornavel: X error ignored: %s (request %d.%d)\n", text,
                                   error->request_code, error->minor_code);
  if (length > 0) say(line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
  return 0;
}

template <class F>
void look_up(void* xlib, F& function, const char* name) {
  function = reinterpret_cast<F>(::dlsym(xlib, name));
}

bool load() {
  if (g_loaded) return true;
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (xlib == nullptr) return false;
  look_up(xlib, g_calls.set_error_handler, "XSetErrorHandler");
  look_up(xlib, g_calls.set_io_error_handler, "XSetIOErrorHandler");
  look_up(xlib, g_calls.get_error_text, "XGetErrorText");
  look_up(xlib, g_calls.flush, "XFlush");
  look_up(xlib, g_calls.events_queued, "XEventsQueued");
  look_up(xlib, g_calls.connection_number, "XConnectionNumber");
  look_up(xlib, g_calls.intern_atom, "XInternAtom");
  look_up(xlib, g_calls.get_window_property, "XGetWindowProperty");
  look_up(xlib, g_calls.default_root_window, "XDefaultRootWindow");
  look_up(xlib, g_calls.free, "XFree");
  look_up(xlib, g_calls.set_window_background, "XSetWindowBackground");
  look_up(xlib, g_calls.black_pixel, "XBlackPixel");
  look_up(xlib, g_calls.default_screen, "XDefaultScreen");
  look_up(xlib, g_calls.change_property, "XChangeProperty");
  look_up(xlib, g_calls.query_extension, "XQueryExtension");
  look_up(xlib, g_calls.resource_manager_string, "XResourceManagerString");
  look_up(xlib, g_calls.xkb_bell, "XkbBell");
  g_loaded = true;  // never unloaded: the handlers live in it
  return true;
}

// The fault switch of the tests: ORNAVEL_BREAK_X_AT names a guarded call
// (its site) at which the connection is cut, to show that every guarded call
// ends in the fatal report. Read once; unset in every ordinary run.
const char* break_site() {
  static const char* site = std::getenv("ORNAVEL_BREAK_X_AT");
  return site;
}

// Cuts the window's connection and reads from it, which meets the cut at once.
void break_connection(::Display* display) {
  ::shutdown(g_calls.connection_number(display), SHUT_RDWR);
  g_calls.events_queued(display, QueuedAfterReading);
}

}  // namespace

namespace detail {
void enter(const char* site) {
  guard().depth = 1;
  const char* wanted = break_site();
  ::Display* display = g_display.load();
  if (wanted != nullptr && g_set_up && display != nullptr && !g_lost && std::strcmp(site, wanted) == 0) {
    break_connection(display);
  }
}
const Calls& calls() { return g_calls; }
::Display* live_display() { return g_lost ? nullptr : g_display.load(); }
unsigned long window() { return g_window.load(); }
}  // namespace detail

void install_handlers() {
  g_set_up = false;
  g_set_up_error = {};
  g_window_destroyed = false;
  g_display = nullptr;
  g_window = 0;
  g_glx_request = 0;
  g_glx_first_error = 0;
  if (!load()) return;
  if (g_calls.set_error_handler != nullptr) g_calls.set_error_handler(on_protocol_error);
  if (g_calls.set_io_error_handler != nullptr) g_calls.set_io_error_handler(on_io_error);
  static bool crashes_caught = false;
  if (!crashes_caught) {
    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;  // left by a jump: never keep it blocked
    sigemptyset(&crash.sa_mask);
    ::sigaction(SIGSEGV, &crash, &g_previous_segv);
    ::sigaction(SIGBUS, &crash, &g_previous_bus);
    crashes_caught = true;
  }
}

void watch_wayland(bool on) {
  if (!on) {
    if (g_wayland_timer_made) {
      itimerspec stop{};
      ::timer_settime(g_wayland_timer, 0, &stop, nullptr);
    }
    g_watching_wayland = false;
    return;
  }
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (name == nullptr) name = "wayland-0";
  std::string path = name[0] == '/' ? std::string(name) : std::string(runtime != nullptr ? runtime : "") + "/" + name;
  if ((name[0] != '/' && runtime == nullptr) || path.size() >= sizeof g_wayland_socket.sun_path) return;
  g_wayland_socket = {};
  g_wayland_socket.sun_family = AF_UNIX;
  std::memcpy(g_wayland_socket.sun_path, path.c_str(), path.size() + 1);
  if (!g_wayland_timer_made) {
    struct sigaction watch {};
    watch.sa_sigaction = on_wayland_watch;
    watch.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;  // left by a jump: never keep it blocked
    sigemptyset(&watch.sa_mask);
    ::sigaction(SIGRTMIN + kWaylandWatchSignal, &watch, nullptr);
    // To this thread, the one that makes the window: the guard is its own.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id
    event.sigev_signo = SIGRTMIN + kWaylandWatchSignal;
    if (::timer_create(CLOCK_MONOTONIC, &event, &g_wayland_timer) != 0) return;
    g_wayland_timer_made = true;
  }
  g_watching_wayland = true;
  const itimerspec every{{0, 100'000'000}, {0, 100'000'000}};
  ::timer_settime(g_wayland_timer, 0, &every, nullptr);
}

void window_made(void* display, unsigned long window) {
  g_display = static_cast<::Display*>(display);
  g_window = window;
  int request = 0, first_event = 0, first_error = 0;
  if (g_calls.query_extension != nullptr &&
      g_calls.query_extension(g_display.load(), "GLX", &request, &first_event, &first_error) != 0) {
    g_glx_request = request;
    g_glx_first_error = first_error;
  }
}

void set_up_done() { g_set_up = true; }

void forget_window() {
  g_set_up = false;
  g_display = nullptr;
  g_window = 0;
}

bool lost() { return g_lost.load(); }

bool window_destroyed() { return g_window_destroyed.load(); }

void note_window_destroyed() { g_window_destroyed = true; }

std::string set_up_error() {
  if (g_set_up_error.code == 0) return {};
  char text[128] = "?";
  ::Display* display = g_display.load();
  if (g_calls.get_error_text != nullptr && display != nullptr) {
    g_calls.get_error_text(display, g_set_up_error.code, text, sizeof text);
  } else {
    std::snprintf(text, sizeof text, "error %d", g_set_up_error.code);
  }
  return "X error " + std::string(text) + " (request " + std::to_string(g_set_up_error.request) + "." +
         std::to_string(g_set_up_error.minor) + ")";
}

bool flushed_and_idle() {
  ::Display* display = g_display.load();
  if (display == nullptr || g_lost || g_calls.flush == nullptr || g_calls.events_queued == nullptr) {
    return false;
  }
  g_calls.flush(display);
  // Not QueuedAlready: that counts only Xlib's own queue, while a reply
  // awaited earlier (the XSync after a present) may have brought events that
  // wait in the XCB queue below it, already off the socket, so a poll on the
  // descriptor would sleep through them. QueuedAfterReading moves those into
  // Xlib's queue first, and reads what the socket holds without blocking.
  return g_calls.events_queued(display, QueuedAfterReading) == 0 && !g_lost;
}

int descriptor() {
  ::Display* display = g_display.load();
  if (display == nullptr || g_lost || g_calls.connection_number == nullptr) return -1;
  return g_calls.connection_number(display);
}

#else
namespace detail {
void enter(const char*) { guard().depth = 1; }
}  // namespace detail
void install_handlers() {}
void watch_wayland(bool) {}
void window_made(void*, unsigned long) {}
void set_up_done() {}
void forget_window() {}
bool lost() { return false; }
bool window_destroyed() { return false; }
void note_window_destroyed() {}
std::string set_up_error() { return {}; }
bool flushed_and_idle() { return false; }
int descriptor() { return -1; }
#endif

}  // namespace ornavel::x11
