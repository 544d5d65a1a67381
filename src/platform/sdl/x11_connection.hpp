#pragma once
// The X server from the program's side: a connection that breaks and the
// protocol errors of the connection the window lives on.
//
// A broken connection (the server ended, the network went): Xlib's own answer
// is a message and exit(1) from inside whatever call met the break, and an
// IO-error handler that returns lets SDL and Mesa go on calling into a dead
// connection (a crash in SDL's event pump, a hang waiting for a MapNotify). So
// every call of the program into SDL runs in guarded(): the handler jumps back
// to the guard, the calls in between are abandoned where they were, and
// nothing of SDL is called again. Before the display is set up that is the
// display failing to open; afterwards the program ends with its fatal report
// for the lost display. A break outside a guard (another thread) ends the
// process at once, the terminal restored.
//
// Protocol errors: Xlib's default handler prints and calls exit(1). The
// program's records them: during the set-up they make the display fail to
// open, on the window destroyed by another client they close the window, any
// other one is said once on standard error and ignored.
#include <csetjmp>
#include <string>

namespace ornavel::x11 {

// Loads Xlib (the library SDL loads as well) and installs the program's
// handlers. Call before SDL_Init; again after a set-up is given up.
void install_handlers();

// The program's window exists: `display` (an Xlib Display*) and `window`.
void window_made(void* display, unsigned long window);
// The window is shown: from now on a break is the display lost, not a set-up
// failure, and protocol errors no longer make the set-up fail.
void set_up_done();
// The window was closed on purpose: nothing is watched any more.
void forget_window();

// True once a connection broke (during a guarded call or not).
bool lost();
// True once the program's window was destroyed by another client.
bool window_destroyed();
// The server said the window was destroyed (its DestroyNotify).
void note_window_destroyed();
// The first protocol error during the set-up, in words; empty if none.
std::string set_up_error();

namespace detail {
struct Guard {
  sigjmp_buf return_point;
  int depth = 0;
};
Guard& guard();
void enter();  // the outermost guard of this thread
void leave();
}  // namespace detail

// Runs `calls` (calls into SDL that may reach the X server). False when the
// connection broke meanwhile. Its body must hold no object with a destructor
// across a call into SDL: a break skips straight back here.
template <class F>
bool guarded(F&& calls) {
  detail::Guard& g = detail::guard();
  if (g.depth > 0) {
    ++g.depth;
    calls();
    --g.depth;
    return !lost();
  }
  if (sigsetjmp(g.return_point, 0) != 0) return false;
  detail::enter();
  calls();
  detail::leave();
  return !lost();
}

// For waiting on the window's connection without SDL's own wait: sends what
// Xlib holds back, then says whether no event has been read from the
// connection yet (so a wait on the descriptor cannot miss one). False also
// once the connection broke. Call it guarded.
bool flushed_and_idle();
// The window's connection's descriptor, -1 when there is none.
int descriptor();

// True when a window manager runs on the window's screen that says it puts
// windows into full screen (_NET_WM_STATE_FULLSCREEN among the states its
// _NET_SUPPORTED lists). Call it guarded.
bool window_manager_grants_fullscreen();

// The window gets a black background, which the server paints whenever it
// is exposed before the program draws. Call it guarded.
void paint_black_when_shown();

// Gives the window the UTF-8 title `title` in the properties desktops read
// (_NET_WM_NAME, _NET_WM_ICON_NAME): SDL sets them only for titles its locale
// can convert, and the program runs in the "C" locale. Call it guarded.
void set_utf8_title(const char* title);

}  // namespace ornavel::x11
