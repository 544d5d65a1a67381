#pragma once
// Inside the X side of the program only (x11_connection, x11_window_properties):
// the Xlib functions the program calls itself and the window they act on.
// Brings in Xlib and its macros: include it last, and never from a header.
#if __has_include(<X11/Xlib.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#define ORNAVEL_HAVE_XLIB 1

namespace ornavel::x11::detail {

// From the one libX11 that SDL uses too (loaded once, kept loaded).
struct Calls {
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
  decltype(&XGetErrorText) get_error_text = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XEventsQueued) events_queued = nullptr;
  decltype(&XConnectionNumber) connection_number = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XGetWindowProperty) get_window_property = nullptr;
  decltype(&XDefaultRootWindow) default_root_window = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSetWindowBackground) set_window_background = nullptr;
  decltype(&XBlackPixel) black_pixel = nullptr;
  decltype(&XDefaultScreen) default_screen = nullptr;
  decltype(&XChangeProperty) change_property = nullptr;
  decltype(&XQueryExtension) query_extension = nullptr;
  decltype(&XResourceManagerString) resource_manager_string = nullptr;
  Bool (*xkb_bell)(::Display*, Window, int, Atom) = nullptr;  // XkbBell, from XKBlib.h
};
const Calls& calls();

// The program's window and its connection while it is up and the connection
// holds; null (and 0) otherwise.
::Display* live_display();
unsigned long window();

}  // namespace ornavel::x11::detail
#endif
