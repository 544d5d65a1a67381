#pragma once
// The window's pixels on a Wayland compositor, and the wait on its
// connection. SDL 2 has no software framebuffer for Wayland windows: its
// software renderer would present through OpenGL (Mesa, LLVM, worker
// threads, a hundred megabytes). Here the software renderer draws into
// memory of the canvas's own, which is copied into one of two buffers shared
// with the compositor (wl_shm) and attached to SDL's own surface for the
// window: the same pixels, a tenth of the memory. The wait is SDL's own
// reading protocol (prepare, poll, read) on the display's descriptor, so the
// process sleeps until the compositor says something.
#include <cstddef>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace ornavel {

class WaylandCanvas {
 public:
  WaylandCanvas() = default;
  WaylandCanvas(const WaylandCanvas&) = delete;
  WaylandCanvas& operator=(const WaylandCanvas&) = delete;

  // For a window of SDL's Wayland video driver: the compositor's shared
  // memory bound and the pixels made for the window's size. False for any
  // other driver, or when any of it cannot be made (nothing is left then).
  bool make(SDL_Window* window);
  bool made() const { return display_ != nullptr; }
  // The software renderer that draws the window's pixels; null unless made.
  SDL_Renderer* renderer() const { return renderer_; }
  // The pixels made anew when the window's size in pixels changed: true when
  // the renderer is a new one (what was made with the old one is gone).
  bool fit();
  // Shows what the renderer drew: copied into a buffer the compositor has
  // given back, attached to the window's surface and committed. With both
  // still in use it is shown as soon as one comes back.
  void send();

  // Frees everything (before SDL destroys the window).
  void destroy();
  // Forgets everything without a call (the connection is gone).
  void abandon();

  // The compositor's connection's descriptor, -1 unless made.
  int descriptor() const;
  // Sends what is buffered and readies a sleep on the descriptor. False when
  // events wait to be dispatched already (SDL's event pump does that) or the
  // connection broke: then there is no sleeping.
  bool prepare_wait();
  // After the sleep that prepare_wait() readied: reads what arrived, or
  // nothing. Buffers the compositor gave back are taken note of.
  void end_wait();
  // True once the connection to the compositor broke (it ended, or the
  // connection failed): from then on nothing of it is touched.
  bool lost() const;
  // The window is up: a lost connection from now on is said on standard
  // error once (before, the window fails to open).
  void set_up_done() { set_up_ = true; }

  // What the compositor tells the canvas (its listeners).
  static void on_global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
  static void on_global_remove(void* data, wl_registry* registry, unsigned name);
  static void on_release(void* data, wl_buffer* buffer);

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    std::size_t size = 0;
    bool busy = false;  // attached, not yet given back
  };
  bool make_pixels(int width, int height);
  void free_pixels();
  void take_released();

  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_event_queue* queue_ = nullptr;  // the canvas's own: SDL's pump never dispatches it
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Surface* pixels_ = nullptr;  // what the renderer draws into
  SDL_Renderer* renderer_ = nullptr;
  Buffer buffers_[2];
  int width_ = 0, height_ = 0;
  bool unsent_ = false;   // drawn, and not yet in a buffer
  bool reading_ = false;  // between prepare_wait() and end_wait()
  bool set_up_ = false;
  mutable bool lost_ = false;
};

}  // namespace ornavel
