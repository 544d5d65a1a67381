// Watches the X server's bell: prints one line "bell 0xWINDOW" for every bell
// rung through the keyboard extension (XkbBellNotify, what desktops play a
// sound or flash a window for), until `seconds` have passed. Prints "ready"
// once it listens. Usage: bell_watch SECONDS
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  int event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
  Display* display = XkbOpenDisplay(nullptr, &event_base, &error_base, &major, &minor, &reason);
  if (display == nullptr) {
    std::fprintf(stderr, "bell_watch: no display with the keyboard extension (%d)\n", reason);
    return 2;
  }
  XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
      if (event.type == event_base && xkb.any.xkb_type == XkbBellNotify) {
        std::printf("bell 0x%lx\n", xkb.bell.window);
        std::fflush(stdout);
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
  XCloseDisplay(display);
  return 0;
}
