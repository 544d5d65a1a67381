/*
 * Reads and writes window properties through a table of Xlib function pointers, so that the window
 * manager learns the title and icon and can be asked about full screen. Functions that use Xlib
 * fetch the live display and the table first, and give up with false, null or no action when the
 * display or a pointer they need is null. The window must therefore be registered before these
 * calls have an effect. A build without Xlib gets stubs that give the same answers as a missing
 * display.
 */
#include "platform/sdl/x11_window_properties.hpp"

// Last: Xlib and its macros.
#include "platform/sdl/x11_calls.hpp"

namespace ornavel::x11 {

#if defined(ORNAVEL_HAVE_XLIB)
// Asks in two steps: the root window must carry the check property before its list of supported
// states is fetched and searched for the full-screen atom.
bool window_manager_grants_fullscreen() {
  ::Display* display = detail::live_display();
  const detail::Calls& x = detail::calls();
  if (display == nullptr || x.intern_atom == nullptr || x.get_window_property == nullptr ||
      x.default_root_window == nullptr || x.free == nullptr) {
    return false;
  }
  const Window root = x.default_root_window(display);
  // Fetches one property of 32-bit items. A non-null result belongs to the caller, who must
  // release it with x.free; after null there is nothing to free.
  auto window_property = [&](Window window, Atom name, Atom type, long length,
                             unsigned long& count) -> unsigned char* {
    Atom actual = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    // The length counts 32-bit units, not bytes: 1 fetches a single window id, 4096 at most 4096
    // atoms, and entries beyond that are not seen.
    if (x.get_window_property(display, window, name, 0, length, False, type, &actual, &format, &count, &after,
                              &data) != Success ||
        data == nullptr) {
      return nullptr;
    }
    // On a type mismatch Xlib still succeeds and can hand back an allocated buffer without items,
    // so it has to be freed here too.
    if (actual != type || format != 32) {
      x.free(data);
      count = 0;
      return nullptr;
    }
    return data;
  };
  unsigned long count = 0;
  // A compliant window manager keeps a window of its own named on the root.
  unsigned char* check =
      window_property(root, x.intern_atom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 1, count);
  if (check == nullptr) return false;
  x.free(check);
  unsigned char* supported =
      window_property(root, x.intern_atom(display, "_NET_SUPPORTED", False), XA_ATOM, 4096, count);
  if (supported == nullptr) return false;
  const Atom fullscreen = x.intern_atom(display, "_NET_WM_STATE_FULLSCREEN", False);
  bool found = false;
  // Format 32 properties come as longs, whatever the size of an atom.
  const auto* atoms = reinterpret_cast<const unsigned long*>(supported);
  for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
  x.free(supported);
  // The display is fetched anew, so an answer gathered while the connection went away does not
  // count as a yes.
  return found && detail::live_display() != nullptr;
}

const char* resources() {
  ::Display* display = detail::live_display();
  const detail::Calls& x = detail::calls();
  if (display == nullptr || x.resource_manager_string == nullptr) return nullptr;
  return x.resource_manager_string(display);
}

bool ring_bell() {
  ::Display* display = detail::live_display();
  const detail::Calls& x = detail::calls();
  if (display == nullptr || x.xkb_bell == nullptr || x.flush == nullptr) return false;
  // Volume 0 is relative to the keyboard's base volume, not silence; None gives the bell no name.
  if (x.xkb_bell(display, detail::window(), 0, None) == False) return false;
  x.flush(display);  // now, not with the next request
  return true;
}

void paint_black_when_shown() {
  ::Display* display = detail::live_display();
  const detail::Calls& x = detail::calls();
  if (display == nullptr || x.set_window_background == nullptr || x.black_pixel == nullptr ||
      x.default_screen == nullptr) {
    return;
  }
  x.set_window_background(display, detail::window(), x.black_pixel(display, x.default_screen(display)));
}

void set_icon() {
  // Format 32 properties are handed over as longs, whatever their size.
  static const unsigned long kIcon[] = {
#include "ornavel-window-icon.inc"
  };
  ::Display* display = detail::live_display();
  const detail::Calls& x = detail::calls();
  if (display == nullptr || x.intern_atom == nullptr || x.change_property == nullptr) return;
  // The last argument counts longs, not bytes: with 8-byte longs, an array of 24 bytes would be
  // passed as 3.
  x.change_property(display, detail::window(), x.intern_atom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(kIcon),
                    static_cast<int>(sizeof kIcon / sizeof kIcon[0]));
}

void set_title(const char* utf8, int utf8_length, const char* latin1, int latin1_length) {
  ::Display* display = detail::live_display();
  const detail::Calls& x = detail::calls();
  if (display == nullptr || x.intern_atom == nullptr || x.change_property == nullptr) return;
  const unsigned long window = detail::window();
  // Format 8 makes the length a byte count, so the texts need no terminating null, and a UTF-8
  // letter of two bytes counts as 2.
  auto set = [&](Atom name, Atom type, const char* text, int length) {
    x.change_property(display, window, name, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text), length);
  };
  // Xlib keeps the atoms it has looked up: no round trip after the first time.
  const Atom utf8_string = x.intern_atom(display, "UTF8_STRING", False);
  set(x.intern_atom(display, "_NET_WM_NAME", False), utf8_string, utf8, utf8_length);
  set(x.intern_atom(display, "_NET_WM_ICON_NAME", False), utf8_string, utf8, utf8_length);
  set(XA_WM_NAME, XA_STRING, latin1, latin1_length);
  set(XA_WM_ICON_NAME, XA_STRING, latin1, latin1_length);
}

#else
bool window_manager_grants_fullscreen() { return false; }
const char* resources() { return nullptr; }
bool ring_bell() { return false; }
void paint_black_when_shown() {}
void set_icon() {}
void set_title(const char*, int, const char*, int) {}
#endif

}  // namespace ornavel::x11
