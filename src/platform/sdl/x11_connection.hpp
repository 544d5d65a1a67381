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

// While the window is made on a Wayland compositor (`on`), the compositor's
// socket is looked at every 100 ms: gone, it breaks the guarded call as a
// broken X connection does (SDL would crash or loop forever on it).
void watch_wayland(bool on);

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
void enter(const char* site);  // the outermost guard of this thread
void leave();
}  // namespace detail

// Runs `calls` (calls into SDL or Xlib that may reach the X server); `site`
// names the call for the fault switch of the tests (ORNAVEL_BREAK_X_AT). False
// when the connection broke meanwhile.
//
// The rule at every guarded call: a break jumps straight back here, past
// every destructor in between. So no object that owns memory (a title's
// text, a file name) is alive inside the body across a call that may reach
// the server unless it was made before the guard: such texts are made first
// and live on after it, and the calls inside see only plain values and
// pointers into them. Work that makes texts is done between guarded calls.
// After a false return nothing of SDL is called.
template <class F>
bool guarded(const char* site, F&& calls) {
  detail::Guard& g = detail::guard();
  if (g.depth > 0) {
    ++g.depth;
    calls();
    --g.depth;
    return !lost();
  }
  if (sigsetjmp(g.return_point, 0) != 0) return false;
  detail::enter(site);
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

}  // namespace ornavel::x11
