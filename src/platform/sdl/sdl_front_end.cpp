#include "platform/sdl/sdl_front_end.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_terminal.hpp"
#include "platform/sdl/sdl_key_map.hpp"
#include "platform/sdl/x11_connection.hpp"
#include "platform/sdl/x11_window_properties.hpp"

// Last: with the X11 video driver it brings in Xlib and its macros.
#include <SDL_syswm.h>

namespace ornavel {
namespace {

// How often the window is looked at when its video driver gives no descriptor
// to wait on: typing never lags, and it costs next to nothing.
constexpr int kNoDescriptorPollMs = 10;
// How often SDL's event pump runs while a key is held on Wayland, where the
// program's side makes the repeats.
constexpr int kKeyRepeatPollMs = 10;

}  // namespace

SdlFrontEnd::~SdlFrontEnd() { close(); }

bool SdlFrontEnd::connection_lost() const {
  return is_open() && (x11::lost() || (window_.canvas().made() && window_.canvas().lost()));
}

bool SdlFrontEnd::closed() const { return closed_ || (is_open() && x11::window_destroyed()); }

// Every call into SDL runs guarded: a broken X connection comes back here,
// and after it nothing of SDL is called again (the objects are given up with
// the process). A break or a protocol error before the window is shown is the
// display failing to open.
bool SdlFrontEnd::open() {
  if (is_open()) return true;
  failure_.clear();
  if (x11::lost()) {
    failure_ = "lost the connection to the display";
    return false;
  }
  closed_ = false;
  screenshot_wanted_ = false;
  title_.window_opened();
  // The first title, made before the guard.
  const std::string utf8 = title_.text();
  const std::string latin1 = latin1_of(utf8);
  x11::install_handlers();
  // SDL takes Wayland when it is named, or when no X display is.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool on_wayland = std::getenv("WAYLAND_DISPLAY") != nullptr &&
                          ((driver != nullptr && SDL_strncasecmp(driver, "wayland", 7) == 0) ||
                           (driver == nullptr && std::getenv("DISPLAY") == nullptr));
  x11::watch_wayland(on_wayland);
  bool made = false;
  const bool alive = x11::guarded("open", [&] {
    made = window_.open(shape_);
    if (!made) return;
    WaylandCanvas* canvas = window_.canvas().made() ? &window_.canvas() : nullptr;
    if (!picture_.make(window_.window(), window_.renderer(), shape_, canvas)) {
      window_.give_up("cannot draw in the window");
      made = false;
      return;
    }
    put_title(utf8, latin1);
    if (window_.x_window() != 0) x11::set_icon();
    window_.show();
  });
  x11::watch_wayland(false);
  failure_ = window_.failure();
  if (const std::string& short_of = window_.opengl_short_of(); !short_of.empty() && console_ != nullptr) {
    console_->diagnostic("ornavel: drawing without OpenGL: " + short_of);
  }
  if (alive && made && window_.canvas().made() && window_.canvas().lost()) {
    // The compositor went away while the window was made: as on X.
    abandon();
    failure_ = "lost the connection to the display";
    return false;
  }
  if (!alive) {
    abandon();
    failure_ = "lost the connection to the display";
    return false;
  }
  shown_title_ = utf8;
  const std::string error = x11::set_up_error();
  if (made && error.empty()) {
    x11::set_up_done();
    window_.canvas().set_up_done();
    return true;
  }
  if (!error.empty()) failure_ = failure_.empty() ? error : failure_ + " (" + error + ")";
  if (made && !x11::guarded("close", [&] {
        picture_.destroy();
        window_.destroy();
      })) {
    abandon();
  }
  return false;
}

// The objects are left as they are: SDL is never called again.
void SdlFrontEnd::abandon() {
  view_frame_.abandon();
  picture_.abandon();
  window_.abandon();
}

void SdlFrontEnd::close() {
  if (!is_open()) return;
  // Nothing is left to close on a dead connection, and SDL's teardown would
  // only talk to it again: the objects are given up with the process. The
  // same for a window another client destroyed: SDL hides a window before it
  // destroys it and blocks in XIfEvent until the window's UnmapNotify comes,
  // which it never does for a window that is gone (whether SDL thinks it still
  // mapped depends on an XGetWindowAttributes that failed: seen as a hang in
  // about half the runs under a window manager, with either renderer).
  // Closed either way: nothing waits for this window again.
  closed_ = true;
  exploring_ = false;
  title_.set_view(std::nullopt);
  if (connection_lost() || x11::window_destroyed() || !x11::guarded("close", [&] {
        view_frame_.destroy();
        picture_.destroy();
        window_.destroy();
      })) {
    abandon();
    return;
  }
  x11::forget_window();
}

void SdlFrontEnd::present(const FrameView& frame) {
  if (!is_open() || connection_lost()) return;
  if (exploring_) {
    latest_frame_ = frame;  // shown when the picture comes back
    present_view();
    return;
  }
  x11::guarded("present", [&] {
    // A Wayland window's pixels follow its size: made anew, with the
    // renderer, whose textures went with the old one.
    WaylandCanvas& canvas = window_.canvas();
    if (canvas.made() && canvas.fit()) {
      picture_.abandon();
      if (canvas.renderer() == nullptr || !picture_.make(window_.window(), canvas.renderer(), shape_, &canvas)) return;
    }
    picture_.present(frame);
  });
}

SdlFrontEnd::Taken SdlFrontEnd::take_event(const SDL_Event& event, WindowInput& input) {
  if (exploring_) {
    if (const std::optional<Taken> taken = take_view_event(event)) return *taken;
  }
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      return Taken::kWindow;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          title_.pointer_left();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          picture_.redraw();
          view_stale_ = true;
          break;
        default:
          break;
      }
      return Taken::kWindow;
    case SDL_RENDER_TARGETS_RESET:
      picture_.redraw();
      view_stale_ = true;
      return Taken::kWindow;
    case SDL_RENDER_DEVICE_RESET:
      picture_.lose_textures();
      return Taken::kWindow;
    case SDL_MOUSEMOTION:
      pointer_at(event.motion.x, event.motion.y, false);
      return Taken::kWindow;
    case SDL_MOUSEWHEEL:
      return wheel_into_view(event) ? Taken::kEnterView : Taken::kWindow;
    case SDL_KEYUP:
      held_keys_.reset(static_cast<std::size_t>(event.key.keysym.scancode) % held_keys_.size());
      return Taken::kWindow;
    case SDL_KEYDOWN:
      held_keys_.set(static_cast<std::size_t>(event.key.keysym.scancode) % held_keys_.size());
      if (is_screenshot_key(event.key.keysym)) {
        if (event.key.repeat != 0) return Taken::kWindow;
        screenshot_wanted_ = true;
        return Taken::kScreenshot;
      }
      if (is_alt_enter(event.key.keysym)) {
        if (event.key.repeat == 0) {
          window_.toggle_fullscreen();
          picture_.redraw();
          view_stale_ = true;
        }
        return Taken::kWindow;
      }
      if (view_ != nullptr && is_explorer_key(event.key.keysym)) {
        return event.key.repeat == 0 && view_->ready() ? Taken::kEnterView : Taken::kWindow;
      }
      input.kind = WindowInput::Kind::kKey;
      input.key = key_of(event.key.keysym);
      input.fresh_press = event.key.repeat == 0 && !is_modifier_or_lock(event.key.keysym.sym);
      return Taken::kInput;
    case SDL_TEXTINPUT:
      input.kind = WindowInput::Kind::kText;
      input.key.reset();
      input.fresh_press = false;
      static_assert(sizeof input.text >= sizeof event.text.text);
      std::memcpy(input.text, event.text.text, sizeof event.text.text);
      input.text[sizeof input.text - 1] = '\0';
      return Taken::kInput;
    case SDL_SYSWMEVENT:
      take_x_event(event);
      return Taken::kWindow;
    default:
      return Taken::kWindow;  // nothing the program takes note of
  }
}

// The X server's own events: the window destroyed by another client, and the
// pointer's real moves (SDL also reports a place when a window appears under
// a pointer at rest, and drops a move to the place it last reported: only the
// server's motion event tells a move from that).
void SdlFrontEnd::take_x_event(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const unsigned long x_window = window_.x_window();
  if (event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11 || x_window == 0) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == x_window) x11::note_window_destroyed();
  if (x.type == MotionNotify && x.xmotion.window == x_window) pointer_at(x.xmotion.x, x.xmotion.y, true);
  // With XInput 2 the moves come as its motion events, whose details SDL has
  // read and freed by now: SDL's idea of the place is the pointer's.
  constexpr int kXInputMotion = 6;  // XI_Motion
  if (x.type == GenericEvent && x.xcookie.evtype == kXInputMotion) {
    int mouse_x = 0, mouse_y = 0;
    SDL_GetMouseState(&mouse_x, &mouse_y);
    pointer_at(mouse_x, mouse_y, true);
  }
#else
  (void)event;
#endif
}

bool SdlFrontEnd::next_input(WindowInput& input) {
  for (;;) {
    if (!is_open() || connection_lost()) return false;
    if (explore_at_start_ && view_->ready()) {
      explore_at_start_ = false;
      enter_view();
      continue;
    }
    Taken taken = Taken::kWindow;
    SDL_Event event;
    if (!x11::guarded("poll", [&] {
          while (!closed() && SDL_PollEvent(&event)) {
            taken = take_event(event, input);
            if (taken != Taken::kWindow) return;
          }
        })) {
      return false;
    }
    settle("pointer title");
    if (taken == Taken::kEnterView) {
      enter_view();
      if (entering_wheel_) {
        // The wheel that brought the explorer zooms it there at once.
        const EnteringWheel wheel = *entering_wheel_;
        entering_wheel_.reset();
        if (!exploring_ || !x11::guarded("explorer", [&] { view_pointer(ViewInput::Kind::kWheel, wheel.x, wheel.y); })) {
          continue;
        }
        view_input_.wheel = wheel.steps;
        take_view_reply(view_->feed(view_input_));
      }
      continue;
    }
    if (taken == Taken::kViewInput) {
      take_view_reply(view_->feed(view_input_));
      continue;
    }
    if (taken != Taken::kScreenshot) return taken == Taken::kInput;
  }
}

void SdlFrontEnd::keep_drawn() {
  if (!is_open() || connection_lost()) return;
  end_notice();
  const bool alive = x11::guarded("keep drawn", [&] {
    SDL_PumpEvents();
    // Pointer and other device events would only fill the queue meanwhile.
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_RENDER_TARGETS_RESET - 1);
    // Everything but the keys and text, which the prompt reads in order later.
    constexpr std::uint32_t kWindowEvents[][2] = {{SDL_FIRSTEVENT, SDL_SYSWMEVENT},
                                                  {SDL_RENDER_TARGETS_RESET, SDL_LASTEVENT}};
    WindowInput unused;
    for (const auto& range : kWindowEvents) {
      SDL_Event events[16];
      int count;
      while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, range[0], range[1])) > 0) {
        for (int i = 0; i < count; ++i) take_event(events[i], unused);
      }
    }
  });
  if (!alive) return;
  settle("pointer title");
  if (!closed()) refresh();
}

int SdlFrontEnd::event_descriptor() const {
  if (!is_open() || connection_lost()) return -1;
  return window_.canvas().made() ? window_.canvas().descriptor() : x11::descriptor();
}

bool SdlFrontEnd::ring_bell() {
  if (!is_open() || window_.x_window() == 0) return false;
  if (connection_lost()) return true;
  bool rang = false;
  return !x11::guarded("bell", [&] { rang = x11::ring_bell(); }) || rang;
}

void SdlFrontEnd::drop_input() {
  if (!is_open() || connection_lost()) return;
  x11::guarded("drop input", [] {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTEDITING_EXT);
  });
}

// The window's events are waited for on the X connection itself, together
// with the signal pipe and standard input, and never in SDL's own wait: on X11
// that wakes itself with a message sent over a second connection, and one
// still in flight when the window is destroyed ends the process with a
// BadWindow error (exit code 1). Nothing wakes the process but an event.
bool SdlFrontEnd::wait(bool watch_stdin) {
  // A change the caller must see first, never a reason to sleep.
  if (connection_lost() || closed()) return false;
  int window_fd = -1;
  int timeout_ms = -1;
  if (is_open()) {
    // The only timer: a notice in the title, and only while one is shown.
    timeout_ms = end_notice();
    if (connection_lost()) return false;
    bool queued = false;
    if (!x11::guarded("wait", [&] { queued = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE; }) ||
        queued) {
      return false;
    }
    window_fd = x11::descriptor();
    WaylandCanvas& canvas = window_.canvas();
    if (window_fd >= 0) {
      bool idle = false;
      // Events already read, or the connection broke: not a time to sleep.
      if (!x11::guarded("wait", [&] { idle = x11::flushed_and_idle(); }) || !idle) return false;
    } else if (canvas.made()) {
      // Events already waiting, or the connection broke: not a time to sleep.
      if (!canvas.prepare_wait()) return false;
      window_fd = canvas.descriptor();
      // The compositor repeats no keys: SDL makes a held key's repeats as
      // its events are pumped, so the wait wakes for them while one is held.
      if (held_keys_.any() && (timeout_ms < 0 || timeout_ms > kKeyRepeatPollMs)) timeout_ms = kKeyRepeatPollMs;
      const bool stdin_ready = terminal::wait_for_input(watch_stdin, window_fd, timeout_ms).stdin_ready;
      canvas.end_wait();
      return stdin_ready;
    } else if (timeout_ms < 0 || timeout_ms > kNoDescriptorPollMs) {
      timeout_ms = kNoDescriptorPollMs;  // a video driver without a descriptor to wait on
    }
  }
  return terminal::wait_for_input(watch_stdin, window_fd, timeout_ms).stdin_ready;
}

}  // namespace ornavel
