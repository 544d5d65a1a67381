#pragma once
// What the program tells the X server and its window manager about its
// window, and asks of them, in the window's properties. Every call needs the
// window made (x11::window_made) and runs guarded (x11::guarded); without an
// X window or after a break it does nothing.

namespace ornavel::x11 {

// True when a window manager runs on the window's screen that says it puts
// windows into full screen (_NET_WM_STATE_FULLSCREEN among the states its
// _NET_SUPPORTED lists).
bool window_manager_grants_fullscreen();

// The X resources the server held when the connection was made (the
// RESOURCE_MANAGER text xrdb sets, "name:\tvalue" lines), Xlib's own copy;
// null when there are none.
const char* resources();

// Rings the X server's bell for the window (XkbBell at the desktop's own
// volume), so the desktop's bell settings apply: its sound, or a visual bell,
// or none. False when the server has no keyboard extension to ring it with.
bool ring_bell();

// The window gets a black background, which the server paints whenever it
// is exposed before the program draws.
void paint_black_when_shown();

// The window's icon (_NET_WM_ICON), the chart icon at 16, 32 and 48 pixels,
// from which the window manager and the task bar take the size they show.
void set_icon();

// The window's title and icon name, set the way window managers read them
// whatever their locale: `utf8` as UTF8_STRING in _NET_WM_NAME and
// _NET_WM_ICON_NAME, `latin1` (the same title in ISO 8859-1, which is what
// a STRING holds) in WM_NAME and WM_ICON_NAME. Nothing is allocated: the
// texts are the caller's (made before the guard).
void set_title(const char* utf8, int utf8_length, const char* latin1, int latin1_length);

}  // namespace ornavel::x11
