#pragma once
// The desktop window itself: SDL's video started with the driver that fits
// the environment (a headless one only when the user named it), the window
// and its renderer made, the X connection watched, full screen on Alt+Enter,
// and all of it shut down again. Every call but abandon() runs guarded
// (x11::guarded) by its caller.
#include <optional>
#include <string>
#include <utility>

#include "platform/sdl/sdl_placement.hpp"
#include "platform/sdl/wayland_canvas.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace ornavel {

class SdlWindow {
 public:
  // The whole-number factor the window starts at (the user's --scale), in
  // place of the one chosen from the screen's resolution (window_scale).
  void ask_factor(std::optional<int> factor) { asked_factor_ = factor; }
  // The path of an EGL that makes surfaces and nothing else
  // (platform/egl_stand_in). SDL 2 loads OpenGL for every Wayland window;
  // where the canvas draws the window, SDL is handed this one instead, so
  // that Mesa is never loaded for nothing. Without it (or when it cannot be
  // loaded) SDL loads the system's EGL as it would.
  void use_egl_stand_in(std::string path) { egl_stand_in_ = std::move(path); }
  // Starts SDL's video and makes the window, hidden, sized for `shape`,
  // with its renderer. False when there is no display to show it on (SDL
  // fell back to a headless video driver nobody asked for) or any part of it
  // cannot be made; failure() then says why, and nothing of SDL runs.
  bool open(PictureShape shape);
  // Shows the window made by open().
  void show();
  // Destroys the window and shuts SDL down, so nothing of it is left.
  void destroy();
  // Forgets the window without calling SDL (the connection is gone).
  void abandon();
  // Shuts SDL down after a part of the window could not be made: `what`,
  // with SDL's reason, becomes the failure.
  void give_up(const char* what);

  // Into full screen and back (Alt+Enter).
  void toggle_fullscreen();

  SDL_Window* window() const { return window_; }
  // What draws the window's pixels: SDL's renderer for the window, or on
  // Wayland the canvas's (which changes when the window's size does).
  SDL_Renderer* renderer() const { return canvas_.made() ? canvas_.renderer() : renderer_; }
  // The window's pixels on a Wayland compositor; not made on other drivers.
  WaylandCanvas& canvas() { return canvas_; }
  const WaylandCanvas& canvas() const { return canvas_; }
  // The X11 window, 0 when the video driver is not X11.
  unsigned long x_window() const { return x_window_; }
  const std::string& failure() const { return failure_; }
  void set_failure(std::string failure) { failure_ = std::move(failure); }
  // Why the software renderer draws in place of OpenGL ("ulimit -v allows N
  // MiB, OpenGL may need M MiB"); empty when nothing stood in OpenGL's way.
  const std::string& opengl_short_of() const { return opengl_short_of_; }

 private:
  bool init_video();
  void watch_connection();
  int chosen_factor(int shape_h);
  SDL_Window* make_window(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  WaylandCanvas canvas_;
  unsigned long x_window_ = 0;
  std::string failure_;
  std::string opengl_short_of_;
  std::optional<int> asked_factor_;
  std::string egl_stand_in_;
  bool egl_stand_in_loaded_ = false;  // SDL holds it: unloaded after the window
  // Full screen made by the program itself, and the window's place before it.
  bool own_fullscreen_ = false;
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_;
};

}  // namespace ornavel
