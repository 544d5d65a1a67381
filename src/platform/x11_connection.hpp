#pragma once
// A broken connection to the X server (the server ended, the network went).
// Xlib's own answer is a message and exit(1) from inside whatever call met the
// break: the program's shutdown never runs, a terminal left in key-by-key mode
// stays so, and the exit code is one the program never gives. Here the
// connection of the window is marked lost instead and Xlib is let return (its
// later calls on that connection do nothing); the keyboard then raises the
// display-lost error, which ends the program through its fatal report. A break
// of any other connection (before the window exists, or one SDL keeps for
// itself) cannot safely return: it ends the process at once, terminal restored.
namespace ornavel::x11 {

// From now on a break of any X connection of the process is ours to handle.
// Call once the X11 video driver is up (it loaded Xlib).
void catch_breaks();
// The window's connection (an Xlib Display*): a break of it is let return and
// marked lost.
void watch(void* display);
// The window is gone: no connection is watched any more.
void unwatch();
// True once the watched connection broke.
bool lost();

// For waiting on the watched connection without SDL's own wait: sends what
// Xlib holds back, then says whether no event has been read from the
// connection yet (so a wait on the descriptor cannot miss one). False also
// once the connection broke.
bool flushed_and_idle();
// The watched connection's descriptor, -1 when none is watched.
int descriptor();

// True when a window manager runs on the watched connection's screen that
// says it puts windows into full screen (_NET_WM_STATE_FULLSCREEN among the
// states its _NET_SUPPORTED lists).
bool window_manager_grants_fullscreen();

// A window of the watched connection gets a black background, which the
// server paints whenever it is exposed before the program draws.
void paint_black_when_shown(unsigned long window);

// Gives the X window `window` on the watched connection the UTF-8 title
// `title` in the properties desktops read (_NET_WM_NAME, _NET_WM_ICON_NAME):
// SDL sets them only for titles its locale can convert, and the program runs
// in the "C" locale.
void set_utf8_title(unsigned long window, const char* title);

}  // namespace ornavel::x11
