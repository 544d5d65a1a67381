#include "platform/sdl/sdl_front_end.hpp"

#include <SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/posix/posix_terminal.hpp"
#include "platform/sdl/sdl_key_map.hpp"
#include "platform/sdl/x11_connection.hpp"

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
// OpenGL). The jump skips the matching watch_leaks(); open() calls it then.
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

// 3x when it fits the desktop's usable area, else the largest factor that does (at least 1x).
int initial_factor(int shape_h) {
  SDL_Rect usable;
  int factor = kPreferredFactor;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (factor > 1 && (kWidth * factor > usable.w || shape_h * factor > usable.h)) --factor;
  }
  return factor;
}

constexpr std::string_view kDash = " \xe2\x80\x94 ";  // an em dash between spaces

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

bool SdlFrontEnd::closed() const { return closed_ || (is_open() && x11::window_destroyed()); }

// Only the X11 driver needs watching: the others report a lost display as
// events or errors of their own.
void SdlFrontEnd::watch_connection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    x_window_ = info.info.x11.window;
    x11::window_made(info.info.x11.display, info.info.x11.window);
    // The server paints the window black as it appears, before the first
    // picture: nothing to present before it is shown.
    x11::paint_black_when_shown();
    // Xlib's events come along, for the window destroyed by another client.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
#endif
}

// SDL's video with the driver that fits the environment. Without a Wayland
// session in sight only X11 is tried, so that the Wayland client library does
// not complain about XDG_RUNTIME_DIR on standard error; a driver named in
// SDL_VIDEODRIVER (or an SDL hint) is left to choose.
bool SdlFrontEnd::init_video() {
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
  x11::install_handlers();
  bool made = false;
  if (!x11::guarded([&] { made = set_up(); })) {
    watch_leaks();  // the jump may have left SDL_Init
    abandon();
    failure_ = "lost the connection to the display";
    return false;
  }
  const std::string error = x11::set_up_error();
  if (made && error.empty()) {
    keep_libraries_loaded();
    x11::set_up_done();
    return true;
  }
  if (!error.empty()) failure_ = failure_.empty() ? error : failure_ + " (" + error + ")";
  if (made && !x11::guarded([&] { destroy(); })) abandon();
  return false;
}

bool SdlFrontEnd::set_up() {
  if (!init_video()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (is_headless(driver) && !named_by_user(driver))) {
    failure_ = no_screen_named() ? "DISPLAY is not set"
                                 : "SDL found no screen to draw on (only its headless driver)";
    SDL_Quit();
    return false;
  }
  closed_ = false;
  own_fullscreen_ = false;
  following_ = false;
  rest_.reset();
  pointer_.reset();
  notice_until_.reset();
  x_window_ = 0;

  const int shape_h = shape_ == PictureShape::kFourThree ? 240 : kHeight;
  const int factor = initial_factor(shape_h);
  // Hidden until the renderer exists: making an OpenGL renderer may create the
  // window anew, and nothing should flash in between.
  window_ = SDL_CreateWindow(plain_title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWidth * factor, shape_h * factor,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  shown_title_ = plain_title_;
  if (window_ == nullptr) {
    failure_ = sdl_failure("cannot open the window");
    destroy();
    return false;
  }
  watch_connection();  // the connection is known before the renderer talks to it
  // The same pixels without OpenGL rather than a crash inside it.
  if (!light_path_chosen()) {
    if (const std::string short_of = opengl_out_of_room(); !short_of.empty()) {
      SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
      if (console_ != nullptr) console_->diagnostic("ornavel: drawing without OpenGL: " + short_of);
    }
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    failure_ = sdl_failure("cannot draw in the window");
    destroy();
    return false;
  }
  if (!create_texture()) {
    failure_ = sdl_failure("cannot draw in the window");
    destroy();
    return false;
  }
  SDL_RendererInfo info;
  // The 4:3 drawing passes through a texture of its own: always whole.
  partial_presents_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr &&
                      std::string_view(info.name) == "software" && shape_ == PictureShape::kSquarePixels;
  // Never smaller than one whole picture, so it never shrinks below whole pixels.
  SDL_SetWindowMinimumSize(window_, kWidth, kHeight);
  watch_connection();
  set_utf8_title();
  SDL_ShowWindow(window_);
  output_w_ = output_h_ = 0;
  fit_to_output();
  forget_shown();
  redraw_ = true;
  return true;
}

// The objects are left as they are: SDL is never called again.
void SdlFrontEnd::abandon() {
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  forget_shown();
}

namespace {

// A texture the picture is copied from as it is, scaled the way asked for
// whatever the environment's scale-quality hint says.
SDL_Texture* make_texture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h,
                          SDL_ScaleMode scaling) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, w, h);
  if (texture == nullptr) return nullptr;
  SDL_SetTextureScaleMode(texture, scaling);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return texture;
}

}  // namespace

bool SdlFrontEnd::create_texture() {
  // The window's own format where it is 32-bit XRGB: the software renderer
  // then scales by copying pixels into the window's surface rather than
  // converting each on the way. The colour table below fills both alike (the
  // top byte is ignored or opaque).
  const Uint32 window_format = SDL_GetWindowPixelFormat(window_);
  const Uint32 format = window_format == SDL_PIXELFORMAT_RGB888 ? window_format
                                                               : Uint32{SDL_PIXELFORMAT_ARGB8888};
  // Square, sharp pixels whatever scale-quality hint the environment sets.
  texture_ = make_texture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight,
                          SDL_ScaleModeNearest);
  if (texture_ == nullptr) return false;
  texture_lost_ = false;
  return true;
}

// Whole-factor scaling needs room for at least one whole picture; below that
// the picture shrinks to fit, keeping its shape. The front end places the
// picture itself, so the pointer's pixel is found with the same numbers.
void SdlFrontEnd::fit_to_output() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  if (w == output_w_ && h == output_h_) return;
  output_w_ = w;
  output_h_ = h;
  placement_ = place_picture(w, h, shape_);
  redraw_ = true;
}

Placement SdlFrontEnd::output_rect(const Area& area) const {
  const Placement& p = placement_;
  const int x0 = p.x + area.x0 * p.w / kWidth, x1 = p.x + area.x1 * p.w / kWidth;
  const int y0 = p.y + area.y0 * p.h / kHeight, y1 = p.y + area.y1 * p.h / kHeight;
  return {x0, y0, x1 - x0, y1 - y0};
}

bool SdlFrontEnd::ensure_prescaled(const Prescale& prescale) {
  if (prescaled_ != nullptr && prescaled_size_.x == prescale.x && prescaled_size_.y == prescale.y) return true;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr);
  prescaled_ = make_texture(renderer_, format, SDL_TEXTUREACCESS_TARGET, kWidth * prescale.x,
                            kHeight * prescale.y, SDL_ScaleModeLinear);
  if (prescaled_ == nullptr) return false;
  prescaled_size_ = prescale;
  return true;
}

// Square pixels: straight into the placement, nearest neighbour. 4:3: first
// by whole factors into a texture of its own (nearest), then that smoothed
// into the placement, so only the edges between rows and columns blend.
void SdlFrontEnd::draw_picture() {
  const SDL_Rect target{placement_.x, placement_.y, placement_.w, placement_.h};
  if (shape_ == PictureShape::kFourThree && ensure_prescaled(prescale_for(placement_)) &&
      SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the bars around the picture
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);  // the bars around the picture
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

void SdlFrontEnd::present(const FrameView& frame) {
  if (!is_open() || connection_lost()) return;
  x11::guarded([&] { present_now(frame); });
}

void SdlFrontEnd::present_now(const FrameView& frame) {
  fit_to_output();
  if (texture_lost_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    texture_ = nullptr;
    prescaled_ = nullptr;
    if (!create_texture()) return;  // tried again at the next present
    forget_shown();
  }
  if (frame != frame_) {
    frame_ = frame;
    forget_shown();
  }
  if (shown_changes_ == *frame.changes && !redraw_) return;
  Area changed;
  if (shown_changes_ != *frame.changes) {
    changed = changed_area(frame);
    if (!changed.empty() && !upload(frame, changed)) return;  // tried again at the next present
    shown_changes_ = *frame.changes;
  }
  if (redraw_ || !partial_presents_) {
    if (changed.empty() && !redraw_) return;
    draw_picture();
    SDL_RenderPresent(renderer_);
    redraw_ = false;
  } else if (!changed.empty()) {
    present_area(changed);
  }
}

// Only the software renderer draws straight into the window's surface, which
// keeps its pixels between presents: there the changed area alone is copied
// and sent. (An OpenGL back buffer holds nothing defined after a present.)
void SdlFrontEnd::present_area(const Area& area) {
  const SDL_Rect source{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
  const Placement out = output_rect(area);
  const SDL_Rect target{out.x, out.y, out.w, out.h};
  SDL_RenderCopy(renderer_, texture_, &source, &target);
  SDL_RenderFlush(renderer_);
  // The same area in output pixels, a pixel wider on each side: sending a
  // little more than changed is harmless, a little less would leave a seam.
  const int x0 = std::max(0, out.x - 1);
  const int y0 = std::max(0, out.y - 1);
  const int x1 = std::min(output_w_, out.x + out.w + 2);
  const int y1 = std::min(output_h_, out.y + out.h + 2);
  const SDL_Rect sent{x0, y0, x1 - x0, y1 - y0};
  if (sent.w <= 0 || sent.h <= 0 || SDL_UpdateWindowSurfaceRects(window_, &sent, 1) != 0) {
    redraw_ = true;  // the whole window at the next present
  }
}

void SdlFrontEnd::forget_shown() {
  shown_changes_.reset();
  shown_valid_ = false;
}

// The smallest rectangle holding every pixel that differs from what the
// texture holds; all of it when the palette changed or nothing is known.
// Comparing 64,000 bytes costs a few microseconds; converting and sending a
// whole 4K screen for one typed character costs milliseconds.
SdlFrontEnd::Area SdlFrontEnd::changed_area(const FrameView& frame) const {
  const Area all{0, 0, kWidth, kHeight};
  if (!shown_valid_ || !std::equal(frame.palette, frame.palette + 256, shown_palette_.begin())) {
    return all;
  }
  Area area{kWidth, kHeight, 0, 0};
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* now = frame.pixels + y * kWidth;
    const std::uint8_t* before = shown_pixels_.data() + y * kWidth;
    if (std::memcmp(now, before, kWidth) == 0) continue;
    int first = 0, last = kWidth - 1;
    while (now[first] == before[first]) ++first;
    while (now[last] == before[last]) --last;
    area.x0 = std::min(area.x0, first);
    area.x1 = std::max(area.x1, last + 1);
    area.y0 = std::min(area.y0, y);
    area.y1 = y + 1;
  }
  return area.empty() ? Area{} : area;
}

// The changed area through a 256-entry colour table into the texture, and
// into the copy it is compared with next time.
bool SdlFrontEnd::upload(const FrameView& frame, const Area& area) {
  std::array<std::uint32_t, 256> argb;
  const Rgb6* palette = frame.palette;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | static_cast<std::uint32_t>(level_to_8bit(palette[i].r)) << 16 |
              static_cast<std::uint32_t>(level_to_8bit(palette[i].g)) << 8 |
              level_to_8bit(palette[i].b);
  }
  const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &rect, &target, &pitch) != 0) {
    forget_shown();
    return false;
  }
  for (int y = area.y0; y < area.y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) +
                                                 static_cast<std::ptrdiff_t>(y - area.y0) * pitch);
    const std::uint8_t* source = frame.pixels + y * kWidth;
    for (int x = area.x0; x < area.x1; ++x) row[x - area.x0] = argb[source[x]];
    std::memcpy(shown_pixels_.data() + y * kWidth + area.x0, source + area.x0,
                static_cast<std::size_t>(area.x1 - area.x0));
  }
  SDL_UnlockTexture(texture_);
  std::copy(frame.palette, frame.palette + 256, shown_palette_.begin());
  shown_valid_ = true;
  return true;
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
        case SDL_WINDOWEVENT_LEAVE:
          pointer_left();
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
    case SDL_MOUSEMOTION:
      pointer_at(event.motion.x, event.motion.y);
      return true;
    case SDL_KEYDOWN:
      if (is_screenshot_key(event.key.keysym)) {
        if (event.key.repeat == 0) save_picture();
        return true;
      }
      if (!is_alt_enter(event.key.keysym)) return false;
      if (event.key.repeat == 0) toggle_fullscreen();
      return true;
    case SDL_TEXTINPUT:
      return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWMEVENT:
      if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11 && x_window_ != 0) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == x_window_) x11::note_window_destroyed();
      }
      return true;
#endif
    default:
      return true;  // nothing the program takes note of
  }
}

bool SdlFrontEnd::next_input(SDL_Event& event) {
  if (!is_open() || connection_lost()) return false;
  bool got = false;
  if (!x11::guarded([&] {
        while (!closed() && SDL_PollEvent(&event)) {
          if (!take_window_event(event)) {
            got = true;
            return;
          }
        }
      })) {
    return false;
  }
  return got;
}

void SdlFrontEnd::keep_drawn() {
  if (!is_open() || connection_lost()) return;
  notice_left_ms();
  const bool alive = x11::guarded([&] {
    SDL_PumpEvents();
    // Pointer and other device events would only fill the queue meanwhile.
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_RENDER_TARGETS_RESET - 1);
    // Everything but the keys and text, which the prompt reads in order later.
    constexpr std::uint32_t kWindowEvents[][2] = {{SDL_FIRSTEVENT, SDL_SYSWMEVENT},
                                                  {SDL_RENDER_TARGETS_RESET, SDL_LASTEVENT}};
    for (const auto& range : kWindowEvents) {
      SDL_Event events[16];
      int count;
      while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, range[0], range[1])) > 0) {
        for (int i = 0; i < count; ++i) take_window_event(events[i]);
      }
    }
  });
  if (alive && !closed()) refresh();
}

int SdlFrontEnd::event_descriptor() const {
  if (!is_open() || connection_lost()) return -1;
  return x11::descriptor();
}

void SdlFrontEnd::drop_input() {
  if (!is_open() || connection_lost()) return;
  x11::guarded([] {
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
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return false;
    // The only timer: a notice in the title, and only while one is shown.
    timeout_ms = notice_left_ms();
    window_fd = x11::descriptor();
    if (window_fd >= 0) {
      bool idle = false;
      // Events already read, or the connection broke: not a time to sleep.
      if (!x11::guarded([&] { idle = x11::flushed_and_idle(); }) || !idle) return false;
    } else if (timeout_ms < 0 || timeout_ms > kNoDescriptorPollMs) {
      timeout_ms = kNoDescriptorPollMs;  // a video driver without a descriptor to wait on
    }
  }
  return terminal::wait_for_input(watch_stdin, window_fd, timeout_ms).stdin_ready;
}

// Full screen is the window manager's to grant (SDL asks it through the
// window's _NET_WM_STATE). With none that understands the request, SDL would
// take its window for screen-sized while it stayed as it was, showing the
// picture scaled for the screen and cropped to the window, and going back
// would change nothing. There the window itself is made as large as the
// screen, without border, at its corner, and put back as it was afterwards.
void SdlFrontEnd::toggle_fullscreen() {
  if (!is_open() || connection_lost()) return;
  redraw_ = true;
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

void SdlFrontEnd::set_title(std::string title) {
  plain_title_ = std::move(title);
  update_title();
}

void SdlFrontEnd::show_title(const std::string& title) {
  if (!is_open() || connection_lost() || title == shown_title_) return;
  SDL_SetWindowTitle(window_, title.c_str());
  shown_title_ = title;
  set_utf8_title();
}

void SdlFrontEnd::set_utf8_title() { x11::set_utf8_title(shown_title_.c_str()); }

void SdlFrontEnd::update_title() {
  if (notice_until_) return;  // the notice's end puts the title right
  std::string title;
  if (titles_ != nullptr && following_ && pointer_) title = titles_->title_at(pointer_->x, pointer_->y);
  show_title(title.empty() ? plain_title_ : title);
}

// Work only when the pixel under the pointer changes. A window that opens
// under a pointer at rest keeps its plain title until the pointer moves.
void SdlFrontEnd::pointer_at(int x, int y) {
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  if (window_w <= 0 || window_h <= 0) return;
  // Window coordinates to the output's pixels (more of them on a HiDPI screen).
  const double sx = static_cast<double>(output_w_) / window_w, sy = static_cast<double>(output_h_) / window_h;
  const std::optional<PicturePixel> pixel = pixel_at(placement_, (x + 0.5) * sx, (y + 0.5) * sy);
  if (!following_) {
    if (!rest_) {
      rest_ = pixel;
      return;
    }
    if (*rest_ == pixel) return;
    following_ = true;
  } else if (pixel == pointer_) {
    return;
  }
  pointer_ = pixel;
  update_title();
}

void SdlFrontEnd::pointer_left() {
  if (!following_) {
    rest_ = std::optional<PicturePixel>();
    return;
  }
  if (!pointer_) return;
  pointer_.reset();
  update_title();
}

void SdlFrontEnd::notice(std::string text) {
  notice_until_.reset();
  show_title(text);
  notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
}

int SdlFrontEnd::notice_left_ms() {
  if (!notice_until_) return -1;
  const auto left = *notice_until_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) {
    notice_until_.reset();
    update_title();
    return -1;
  }
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// The picture as it stands, under a name of the second it was taken; a
// name that is taken already is never written over.
void SdlFrontEnd::save_picture() {
  if (pictures_ == nullptr || frame_.pixels == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char name[64];
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(name, sizeof name, "ornavel-%Y%m%d-%H%M%S.png", &local) == 0) {
    return;
  }
  std::string failure;
  if (pictures_->write_png(name, frame_, 1, PictureFiles::Existing::kKeep, failure)) {
    notice("Ornavel" + std::string(kDash) + "saved " + name);
    return;
  }
  notice("Ornavel" + std::string(kDash) + "cannot save " + name + ": " + failure);
  if (console_ != nullptr) console_->diagnostic(std::string("ornavel: ") + name + ": " + failure);
}

void SdlFrontEnd::destroy() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescaled_size_ = {0, 0};
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  forget_shown();
  // Video, events and the bell's audio: nothing of SDL stays behind.
  SDL_Quit();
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
  if (x11::lost() || x11::window_destroyed() || !x11::guarded([&] { destroy(); })) {
    abandon();
    return;
  }
  x11::forget_window();
}

}  // namespace ornavel
