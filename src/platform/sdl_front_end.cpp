#include "platform/sdl_front_end.hpp"

#include <SDL.h>

#include <utility>

#include <cstdlib>
#include <string_view>

#include "platform/posix_terminal.hpp"
#include "platform/sdl_key_map.hpp"
#include "platform/x11_connection.hpp"

// Last: with the X11 video driver it brings in Xlib and its macros.
#include <SDL_syswm.h>

namespace ornavel {
namespace {

constexpr int kWidth = FrameView::kWidth;
constexpr int kHeight = FrameView::kHeight;
constexpr int kPreferredFactor = 3;
// How often the window is looked at when its video driver gives no descriptor
// to wait on: typing never lags, and it costs next to nothing.
constexpr int kNoDescriptorPollMs = 10;

// SDL falls back to these when it finds no screen at all; a window on them is
// never seen, so they count only when the user chose them on purpose.
bool is_headless(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

// True when SDL_VIDEODRIVER (a comma-separated list, any letter case) names `driver`.
bool named_by_user(std::string_view driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (wanted == nullptr) return false;
  std::string_view list(wanted);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name.size() == driver.size() &&
        SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0) {
      return true;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// 3x when it fits the desktop's usable area, else the largest factor that does (at least 1x).
int initial_factor() {
  SDL_Rect usable;
  int factor = kPreferredFactor;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (factor > 1 && (kWidth * factor > usable.w || kHeight * factor > usable.h)) --factor;
  }
  return factor;
}

std::string sdl_failure(std::string_view what) {
  std::string text(what);
  const char* reason = SDL_GetError();
  if (reason != nullptr && *reason != '\0') {
    text += ": ";
    text += reason;
  }
  return text;
}

}  // namespace

SdlFrontEnd::~SdlFrontEnd() { close(); }

bool SdlFrontEnd::connection_lost() const { return is_open() && x11::lost(); }

// Only the X11 driver needs watching: the others report a lost display as
// events or errors of their own.
void SdlFrontEnd::watch_connection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    x11::watch(info.info.x11.display);
  }
#endif
}

bool SdlFrontEnd::open() {
  if (is_open()) return true;
  failure_.clear();
  // The program handles SIGINT and SIGTERM itself (posix_signals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A program in a window should not switch the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    failure_ = sdl_failure("no display");
    SDL_Quit();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (is_headless(driver) && !named_by_user(driver))) {
    failure_ = "no display (set DISPLAY or WAYLAND_DISPLAY to the desktop to draw on)";
    SDL_Quit();
    return false;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  if (std::string_view(driver) == "x11") x11::catch_breaks();
#endif
  closed_ = false;

  const int factor = initial_factor();
  // Hidden until the renderer exists: making an OpenGL renderer may create the
  // window anew, and nothing should flash in between.
  window_ = SDL_CreateWindow("Ornavel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWidth * factor, kHeight * factor,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    failure_ = sdl_failure("cannot open the window");
    destroy();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    failure_ = sdl_failure("cannot draw in the window");
    destroy();
    return false;
  }
  if (SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight) != 0 || !create_texture()) {
    failure_ = sdl_failure("cannot draw in the window");
    destroy();
    return false;
  }
  watch_connection();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  output_w_ = output_h_ = 0;
  fit_to_output();
  shown_changes_.reset();
  redraw_ = true;
  return true;
}

bool SdlFrontEnd::create_texture() {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kWidth, kHeight);
  if (texture_ == nullptr) return false;
  // Square, sharp pixels whatever scale-quality hint the environment sets.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  texture_lost_ = false;
  return true;
}

// Whole-factor scaling needs room for at least one whole picture; below that
// the picture shrinks to fit, keeping its shape.
void SdlFrontEnd::fit_to_output() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  if (w == output_w_ && h == output_h_) return;
  output_w_ = w;
  output_h_ = h;
  SDL_RenderSetIntegerScale(renderer_, w >= kWidth && h >= kHeight ? SDL_TRUE : SDL_FALSE);
  redraw_ = true;
}

void SdlFrontEnd::present(const FrameView& frame) {
  if (!is_open() || connection_lost()) return;
  fit_to_output();
  if (texture_lost_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (!create_texture()) return;  // tried again at the next present
    shown_changes_.reset();
  }
  if (frame != frame_) {
    frame_ = frame;
    shown_changes_.reset();
  }
  const bool changed = shown_changes_ != *frame.changes;
  if (!changed && !redraw_) return;
  if (changed) upload(frame);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);  // the bars around the picture
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  redraw_ = false;
}

// The whole picture through a 256-entry colour table: cheaper than tracking
// which pixels changed.
void SdlFrontEnd::upload(const FrameView& frame) {
  std::array<std::uint32_t, 256> argb;
  const Rgb6* palette = frame.palette;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | static_cast<std::uint32_t>(level_to_8bit(palette[i].r)) << 16 |
              static_cast<std::uint32_t>(level_to_8bit(palette[i].g)) << 8 |
              level_to_8bit(palette[i].b);
  }
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) {
    shown_changes_.reset();
    return;
  }
  const std::uint8_t* source = frame.pixels;
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) +
                                                 static_cast<std::ptrdiff_t>(y) * pitch);
    for (int x = 0; x < kWidth; ++x) row[x] = argb[source[y * kWidth + x]];
  }
  SDL_UnlockTexture(texture_);
  shown_changes_ = *frame.changes;
}

bool SdlFrontEnd::take_window_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          redraw_ = true;
          break;
        default:
          break;
      }
      return true;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      return true;
    case SDL_RENDER_DEVICE_RESET:
      texture_lost_ = true;
      redraw_ = true;
      return true;
    case SDL_KEYDOWN:
      if (!is_alt_enter(event.key.keysym)) return false;
      if (event.key.repeat == 0) toggle_fullscreen();
      return true;
    case SDL_TEXTINPUT:
      return false;
    default:
      return true;  // nothing the program takes note of
  }
}

bool SdlFrontEnd::next_input(SDL_Event& event) {
  if (!is_open() || connection_lost()) return false;
  while (!closed_ && SDL_PollEvent(&event)) {
    if (!take_window_event(event)) return true;
    if (connection_lost()) return false;
  }
  return false;
}

void SdlFrontEnd::keep_drawn() {
  if (!is_open() || connection_lost()) return;
  SDL_PumpEvents();
  // Pointer and other device events would only fill the queue meanwhile.
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_RENDER_TARGETS_RESET - 1);
  // Everything but the keys and text, which the prompt reads in order later.
  const std::pair<std::uint32_t, std::uint32_t> window_events[] = {
      {SDL_FIRSTEVENT, SDL_SYSWMEVENT}, {SDL_RENDER_TARGETS_RESET, SDL_LASTEVENT}};
  for (const auto& [first, last] : window_events) {
    SDL_Event events[16];
    int count;
    while (!connection_lost() &&
           (count = SDL_PeepEvents(events, 16, SDL_GETEVENT, first, last)) > 0) {
      for (int i = 0; i < count; ++i) take_window_event(events[i]);
    }
  }
  if (!closed_) refresh();
}

int SdlFrontEnd::event_descriptor() const {
  if (!is_open() || connection_lost()) return -1;
  return x11::descriptor();
}

void SdlFrontEnd::drop_input() {
  if (!is_open() || connection_lost()) return;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTEDITING_EXT);
}

// The window's events are waited for on the X connection itself, together
// with the signal pipe and standard input, and never in SDL's own wait: on X11
// that wakes itself with a message sent over a second connection, and one
// still in flight when the window is destroyed ends the process with a
// BadWindow error (exit code 1). Nothing wakes the process but an event.
bool SdlFrontEnd::wait(bool watch_stdin) {
  // A change the caller must see first, never a reason to sleep.
  if (connection_lost() || closed_) return false;
  int window_fd = -1;
  int timeout_ms = -1;
  if (is_open()) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return false;
    window_fd = x11::descriptor();
    if (window_fd >= 0) {
      if (!x11::flushed_and_idle()) return false;  // events already read, or the connection broke
    } else {
      timeout_ms = kNoDescriptorPollMs;  // a video driver without a descriptor to wait on
    }
  }
  return terminal::wait_for_input(watch_stdin, window_fd, timeout_ms).stdin_ready;
}

void SdlFrontEnd::toggle_fullscreen() {
  if (!is_open() || connection_lost()) return;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void SdlFrontEnd::destroy() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  shown_changes_.reset();
  // Video, events and the bell's audio: nothing of SDL stays behind.
  SDL_Quit();
}

void SdlFrontEnd::close() {
  if (!is_open()) return;
  if (connection_lost()) {
    // Nothing is left to close on a dead connection, and SDL's teardown would
    // only talk to it again: the objects are given up with the process.
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    shown_changes_.reset();
    return;
  }
  destroy();
#if defined(SDL_VIDEO_DRIVER_X11)
  x11::unwatch();
#endif
}

}  // namespace ornavel
