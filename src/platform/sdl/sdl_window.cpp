#include "platform/sdl/sdl_window.hpp"

#include <SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "devices/frame.hpp"
#include "platform/sdl/window_scale.hpp"
#include "platform/sdl/x11_connection.hpp"
#include "platform/sdl/x11_window_properties.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>
#endif

// Last: with the X11 video driver it brings in Xlib and its macros.
#include <SDL_syswm.h>

namespace ornavel {
namespace {

constexpr int kWidth = FrameView::kWidth;
constexpr int kHeight = FrameView::kHeight;
// The factor at 96 dpi, which the window is made at before the screen's
// resolution is known.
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

// Before every SDL_Init: SDL_Quit forgets all hints.
void set_hints() {
  // The program handles SIGINT and SIGTERM itself (posix_signals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A program in a window should not switch the desktop's compositor off.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A 320 x 200 picture needs no OpenGL: SDL's software renderer drawing
  // straight into the window's surface shows the same pixels, starts in a
  // third of the time and needs an eighth of the memory (no Mesa, no LLVM, no
  // worker threads). Both hints are needed: the software renderer alone still
  // presents through an OpenGL texture. At default priority, so
  // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment
  // still choose another way.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

// True when the renderer hints name the light path (set_hints), with no
// OpenGL anywhere in the drawing.
bool light_path_chosen() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const char* acceleration = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  if (driver == nullptr || SDL_strcasecmp(driver, "software") != 0 || acceleration == nullptr) return false;
  return SDL_strcmp(acceleration, "0") == 0 || SDL_strcasecmp(acceleration, "false") == 0 ||
         SDL_strcasecmp(acceleration, "software") == 0;
}

// Mesa's OpenGL (llvmpipe) starts two threads for each processor the process
// may run on, each with a stack and a malloc arena of its own, and does not
// check every allocation: where the address space (ulimit -v) or the data
// size (ulimit -d) is limited below what it reserves, it dies of SIGSEGV,
// often on one of its own threads, where nothing can turn the crash into an
// orderly end. Measured peaks: 630 MiB on 2 processors, 1,495 on 8, 2,501 on
// 15; the estimate stays above each. Empty when the limits leave room,
// otherwise which limit and how far short.
std::string opengl_out_of_room() {
  cpu_set_t cpus;
  long processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : sysconf(_SC_NPROCESSORS_ONLN);
  processors = std::max(processors, 1L);
  const unsigned long long needed_mib = 384 + 160ULL * static_cast<unsigned long long>(processors);
  const std::pair<int, const char*> limits[] = {{RLIMIT_AS, "ulimit -v"}, {RLIMIT_DATA, "ulimit -d"}};
  for (const auto& [resource, name] : limits) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    const unsigned long long limit_mib = limit.rlim_cur / (1024 * 1024);
    if (limit_mib < needed_mib) {
      return std::string(name) + " allows " + std::to_string(limit_mib) + " MiB, OpenGL may need " +
             std::to_string(needed_mib) + " MiB";
    }
  }
  return {};
}

// LeakSanitizer (sanitizer builds only) does not count what SDL_Init
// allocates. All of it is SDL's and libX11's: freed by SDL_Quit or held by SDL
// while its video runs, and no code of the program runs inside. A connection
// that breaks inside it leaves the half-made Display, the keyboard map libX11
// was reading (XkbGetMap), extension records and SDL's video device held by
// nothing once the guard jumps out. Those libraries keep no frame pointers,
// so a leak's stack shows only the function that allocated, often without a
// name: a suppression could not tell these from a leak of the program's own
// in the same library (and whole stacks deadlock in LLVM's unwinder under
// OpenGL). The jump skips the matching watch_leaks(); abandon() calls it then.
bool g_leaks_unwatched = false;
void unwatch_leaks() {
#if defined(__SANITIZE_ADDRESS__)
  if (!g_leaks_unwatched) __lsan_disable();
#endif
  g_leaks_unwatched = true;
}
void watch_leaks() {
#if defined(__SANITIZE_ADDRESS__)
  if (g_leaks_unwatched) __lsan_enable();
#endif
  g_leaks_unwatched = false;
}

// Sanitizer builds only: every library loaded so far stays loaded. SDL_Quit
// unloads Mesa's driver (swrast_dri.so) with the OpenGL renderer, and what the
// driver's globals still held would then count as leaked, from a module
// LeakSanitizer can no longer name.
void keep_libraries_loaded() {
#if defined(__SANITIZE_ADDRESS__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
#endif
}

// Nothing in the environment names a screen: no X display, no Wayland
// display, no video driver chosen.
bool no_screen_named() {
  return std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
         std::getenv("SDL_VIDEODRIVER") == nullptr;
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

// SDL loads an OpenGL library before the EGL it is given, by the name in
// SDL_VIDEO_GL_DRIVER when that is set (libGL otherwise): the stand-in is
// both, and the variable is as it was again once SDL has them. Nothing here
// owns memory (the call reaches the compositor): the C library keeps a
// variable's old text when it is set anew.
bool load_egl_stand_in(const char* path) {
  if (*path == '\0') return false;
  const char* before = std::getenv("SDL_VIDEO_GL_DRIVER");
  ::setenv("SDL_VIDEO_GL_DRIVER", path, 1);
  const bool loaded = SDL_GL_LoadLibrary(path) == 0;
  if (before != nullptr) {
    ::setenv("SDL_VIDEO_GL_DRIVER", before, 1);
  } else {
    ::unsetenv("SDL_VIDEO_GL_DRIVER");
  }
  return loaded;
}

}  // namespace

// Only the X11 driver needs watching: the others report a lost display as
// events or errors of their own.
void SdlWindow::watch_connection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    x_window_ = info.info.x11.window;
    x11::window_made(info.info.x11.display, info.info.x11.window);
    // The server paints the window black as it appears, before the first
    // picture: nothing to present before it is shown.
    x11::paint_black_when_shown();
    // Xlib's events come along: the window destroyed by another client, and
    // the pointer's real moves.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
#endif
}

// SDL's video with the driver that fits the environment. Without a Wayland
// session in sight only X11 is tried, so that the Wayland client library does
// not complain about XDG_RUNTIME_DIR on standard error; a driver named in
// SDL_VIDEODRIVER (or an SDL hint) is left to choose.
bool SdlWindow::init_video() {
  const bool choose_x11 = SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr &&
                          std::getenv("WAYLAND_DISPLAY") == nullptr &&
                          std::getenv("XDG_RUNTIME_DIR") == nullptr;
  // An X server busy with other clients may refuse a connection for a moment
  // (EAGAIN, or a reset during the handshake): a few tries, 300 ms at most.
  bool up = false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) SDL_Delay(20u << (attempt - 1));
    set_hints();
    if (choose_x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    unwatch_leaks();
    up = SDL_Init(SDL_INIT_VIDEO) == 0;
    watch_leaks();
    if (up) break;
    failure_ = SDL_GetError();
    SDL_Quit();
    if (std::getenv("DISPLAY") == nullptr) break;
  }
  if (choose_x11) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (up) return true;
  if (no_screen_named()) {
    failure_ = "DISPLAY is not set";
  } else {
    if (failure_.empty()) failure_ = "SDL cannot start its video";
    if (const char* display = std::getenv("DISPLAY")) failure_ += std::string(" (DISPLAY=") + display + ")";
  }
  SDL_Quit();
  return false;
}

// What the desktop says of its resolution (GDK_SCALE, GDK_DPI_SCALE, the X
// resource Xft.dpi, SDL's idea of the screen) and of its usable area, made
// into the window's factor. Nothing here owns memory: the resources are
// Xlib's own text.
int SdlWindow::chosen_factor(int shape_h) {
  DisplayResolution resolution;
  resolution.gdk_scale = gdk_scale_of(std::getenv("GDK_SCALE"));
  resolution.gdk_dpi_scale = gdk_dpi_scale_of(std::getenv("GDK_DPI_SCALE"));
  if (const char* resources = x11::resources()) resolution.xft_dpi = xft_dpi_of(resources);
  const int index = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  float dpi = 0;
  if (SDL_GetDisplayDPI(index, &dpi, nullptr, nullptr) == 0 && dpi > 0) resolution.display_dpi = dpi;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = {0, 0, 0, 0};
  return window_factor(resolution, asked_factor_, kWidth, shape_h, usable.w, usable.h);
}

bool SdlWindow::open(PictureShape shape) {
  failure_.clear();
  if (!init_video()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (is_headless(driver) && !named_by_user(driver))) {
    failure_ = no_screen_named() ? "DISPLAY is not set"
                                 : "SDL found no screen to draw on (only its headless driver)";
    SDL_Quit();
    return false;
  }
  own_fullscreen_ = false;
  x_window_ = 0;
  opengl_short_of_.clear();

  const int shape_h = shape == PictureShape::kFourThree ? 240 : kHeight;
  // On Wayland SDL's software renderer has no framebuffer of the window's to
  // draw into and would present through OpenGL: the canvas gives it one,
  // unless the environment chooses the way to draw. SDL makes an EGL surface
  // for every Wayland window all the same; for a window the canvas draws, the
  // stand-in makes it, and if the canvas cannot be made after all the window
  // is made again with the system's EGL.
  const bool canvas_wanted = std::string_view(driver) == "wayland" && std::getenv("SDL_RENDER_DRIVER") == nullptr &&
                             std::getenv("SDL_FRAMEBUFFER_ACCELERATION") == nullptr;
  egl_stand_in_loaded_ = canvas_wanted && load_egl_stand_in(egl_stand_in_.c_str());
  window_ = make_window(kWidth * kPreferredFactor, shape_h * kPreferredFactor);
  if (window_ != nullptr && canvas_wanted && !canvas_.make(window_)) {
    // A compositor gone meanwhile is no reason to load the system's EGL for it.
    if (canvas_.lost()) {
      failure_ = "the connection to the compositor broke while the window was made";
      destroy();
      return false;
    }
    if (egl_stand_in_loaded_) {
      SDL_DestroyWindow(window_);
      SDL_GL_UnloadLibrary();
      egl_stand_in_loaded_ = false;
      window_ = make_window(kWidth * kPreferredFactor, shape_h * kPreferredFactor);
    }
  }
  if (window_ == nullptr) {
    give_up("cannot open the window");
    return false;
  }
  watch_connection();  // the connection is known before the renderer talks to it
  // The same pixels without OpenGL rather than a crash inside it.
  if (!light_path_chosen()) {
    opengl_short_of_ = opengl_out_of_room();
    if (!opengl_short_of_.empty()) {
      SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
  }
  if (!canvas_.made()) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer() == nullptr) {
    give_up("cannot draw in the window");
    return false;
  }
  // Never smaller than one whole picture, so it never shrinks below whole pixels.
  SDL_SetWindowMinimumSize(window_, kWidth, kHeight);
  watch_connection();  // the OpenGL renderer may have made the window anew
  // The size for the screen's resolution, known once the connection is
  // (Xft.dpi is the server's); still hidden, so nothing shows the first size.
  const int factor = chosen_factor(shape_h);
  if (factor != kPreferredFactor) {
    SDL_SetWindowSize(window_, kWidth * factor, shape_h * factor);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  keep_libraries_loaded();
  return true;
}

// Hidden until the renderer exists: making an OpenGL renderer may create the
// window anew, and nothing should flash in between. No title yet: the front
// end sets it in the window's properties itself.
SDL_Window* SdlWindow::make_window(int width, int height) {
  return SDL_CreateWindow(nullptr, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                          SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
}

void SdlWindow::show() { SDL_ShowWindow(window_); }

void SdlWindow::give_up(const char* what) {
  failure_ = sdl_failure(what);
  destroy();
}

void SdlWindow::destroy() {
  canvas_.destroy();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (egl_stand_in_loaded_) SDL_GL_UnloadLibrary();
  egl_stand_in_loaded_ = false;
  renderer_ = nullptr;
  window_ = nullptr;
  x_window_ = 0;
  // Video, events and the bell's audio: nothing of SDL stays behind.
  SDL_Quit();
}

void SdlWindow::abandon() {
  watch_leaks();  // a jump out of SDL_Init skipped it
  canvas_.abandon();
  egl_stand_in_loaded_ = false;
  renderer_ = nullptr;
  window_ = nullptr;
  x_window_ = 0;
}

// Full screen is the window manager's to grant (SDL asks it through the
// window's _NET_WM_STATE). With none that understands the request, SDL would
// take its window for screen-sized while it stayed as it was, showing the
// picture scaled for the screen and cropped to the window, and going back
// would change nothing. There the window itself is made as large as the
// screen, without border, at its corner, and put back as it was afterwards.
void SdlWindow::toggle_fullscreen() {
  if (window_ == nullptr || x11::lost()) return;
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  if (x11::descriptor() < 0 || x11::window_manager_grants_fullscreen()) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_Rect screen;
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetDisplayBounds(index, &screen) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  own_fullscreen_ = true;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, screen.x, screen.y);
  SDL_SetWindowSize(window_, screen.w, screen.h);
}

}  // namespace ornavel
