#include "platform/sdl_display.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string_view>


// Last: with the X11 video driver it brings in Xlib and its macros.
#include <SDL_syswm.h>

namespace ornavel {
namespace {

constexpr int kWidth = FrameView::kWidth;
constexpr int kHeight = FrameView::kHeight;
constexpr int kPreferredFactor = 3;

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

#if defined(SDL_VIDEO_DRIVER_X11)
// A broken connection to the X server (the server ended, the network went).
// Xlib's own answer is a message and exit(1) from inside whatever call met the
// break: the program's shutdown never runs, so a terminal left in key-by-key
// mode stays so, and the exit code is one the program never gives. Instead the
// connection of our window is marked lost and Xlib is let return (its later
// calls on that connection do nothing); the keyboard then raises the
// display-lost error, which ends the program through its fatal report. A break
// on any other connection (before the window exists, or one SDL keeps for
// itself) cannot safely return: it ends the process at once, terminal restored.
namespace x11 {
namespace {

std::atomic<bool> g_lost{false};
std::atomic<::Display*> g_watched{nullptr};  // the connection of our window
bool g_have_terminal = false;
termios g_terminal{};  // standard input's terminal mode when the window opened

void say_lost() {
  static constexpr char kLine[] = "ornavel: lost the connection to the display\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

int on_io_error(::Display* display) {
  if (display != nullptr && display == g_watched.load()) {
    if (!g_lost.exchange(true)) say_lost();
    return 0;  // Xlib goes on to the exit handler below, which returns too
  }
  say_lost();
  if (g_have_terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
  ::_exit(255);
}

void on_io_error_exit(::Display*, void*) {}

// The Xlib that SDL loaded, if it did; SDL keeps it loaded while video runs.
template <class F>
F xlib_function(const char* name) {
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  void* function = ::dlsym(xlib, name);
  ::dlclose(xlib);
  return reinterpret_cast<F>(function);
}

// From now on a break of any connection is ours to handle.
void catch_breaks() {
  g_lost = false;
  g_watched = nullptr;
  g_have_terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &g_terminal) == 0;
  if (auto set = xlib_function<decltype(&XSetIOErrorHandler)>("XSetIOErrorHandler")) set(on_io_error);
}

// A break of the window's own connection is let return (Xlib 1.7 and later).
void survive_breaks_of(::Display* display) {
  if (auto set = xlib_function<decltype(&XSetIOErrorExitHandler)>("XSetIOErrorExitHandler")) {
    set(display, on_io_error_exit, nullptr);
    g_watched = display;
  }
}

}  // namespace
}  // namespace x11
#endif

SdlDisplay::~SdlDisplay() { close(); }

bool SdlDisplay::connection_lost() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  return is_open() && x11::g_lost.load();
#else
  return false;
#endif
}

// Only the X11 driver needs watching: the others report a lost display as
// events or errors of their own.
void SdlDisplay::watch_connection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    x11::survive_breaks_of(info.info.x11.display);
  }
#endif
}

bool SdlDisplay::open() {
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

bool SdlDisplay::create_texture() {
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
void SdlDisplay::fit_to_output() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  if (w == output_w_ && h == output_h_) return;
  output_w_ = w;
  output_h_ = h;
  SDL_RenderSetIntegerScale(renderer_, w >= kWidth && h >= kHeight ? SDL_TRUE : SDL_FALSE);
  redraw_ = true;
}

void SdlDisplay::present(const FrameView& frame) {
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
void SdlDisplay::upload(const FrameView& frame) {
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

void SdlDisplay::handle_event(const SDL_Event& event) {
  if (!is_open() || connection_lost()) return;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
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
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      texture_lost_ = true;
      redraw_ = true;
      break;
    default:
      break;
  }
}

void SdlDisplay::toggle_fullscreen() {
  if (!is_open() || connection_lost()) return;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void SdlDisplay::destroy() {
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

void SdlDisplay::close() {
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
  x11::g_watched = nullptr;
#endif
}

}  // namespace ornavel
