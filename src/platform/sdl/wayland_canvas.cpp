#include "platform/sdl/wayland_canvas.hpp"

#include <SDL.h>

#if defined(ORNAVEL_HAVE_WAYLAND)
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#endif

// Last: it brings in the window systems' headers.
#include <SDL_syswm.h>

namespace ornavel {

#if defined(ORNAVEL_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)

void WaylandCanvas::on_global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned) {
  auto* canvas = static_cast<WaylandCanvas*>(data);
  if (canvas->shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    canvas->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void WaylandCanvas::on_global_remove(void*, wl_registry*, unsigned) {}

void WaylandCanvas::on_release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

namespace {
const wl_registry_listener kRegistryListener = {WaylandCanvas::on_global, WaylandCanvas::on_global_remove};
const wl_buffer_listener kBufferListener = {WaylandCanvas::on_release};
}  // namespace

bool WaylandCanvas::make(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  display_ = info.info.wl.display;
  surface_ = info.info.wl.surface;
  window_ = window;
  lost_ = false;
  set_up_ = false;
  // The registry and everything made from it answer on the canvas's own
  // queue, so that the canvas's round trip dispatches nothing of SDL's.
  queue_ = wl_display_create_queue(display_);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  if (queue_ == nullptr || wrapped == nullptr) {
    if (wrapped != nullptr) wl_proxy_wrapper_destroy(wrapped);
    destroy();
    return false;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
  registry_ = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  if (wl_display_roundtrip_queue(display_, queue_) < 0 || shm_ == nullptr || !fit()) {
    destroy();
    return false;
  }
  return true;
}

bool WaylandCanvas::fit() {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w <= 0 || h <= 0 || (w == width_ && h == height_ && renderer_ != nullptr)) return false;
  free_pixels();
  if (!make_pixels(w, h)) free_pixels();
  return true;
}

// Memory for the renderer, and two buffers of the same size shared with the
// compositor; each a file of its own in memory, gone when unmapped.
bool WaylandCanvas::make_pixels(int width, int height) {
  width_ = width;
  height_ = height;
  pixels_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (pixels_ == nullptr) return false;
  renderer_ = SDL_CreateSoftwareRenderer(pixels_);
  if (renderer_ == nullptr) return false;
  const int stride = width * 4;
  const std::size_t size = static_cast<std::size_t>(stride) * height;
  for (Buffer& b : buffers_) {
    const int fd = ::memfd_create("ornavel-window", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* data = ::ftruncate(fd, static_cast<off_t>(size)) == 0
                     ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    wl_shm_pool* pool = data != MAP_FAILED ? wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(size)) : nullptr;
    ::close(fd);
    if (pool == nullptr) {
      if (data != MAP_FAILED) ::munmap(data, size);
      return false;
    }
    b.data = data;
    b.size = size;
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    if (b.buffer == nullptr) return false;
    b.busy = false;
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  }
  unsent_ = false;
  return true;
}

void WaylandCanvas::free_pixels() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (pixels_ != nullptr) SDL_FreeSurface(pixels_);
  renderer_ = nullptr;
  pixels_ = nullptr;
  for (Buffer& b : buffers_) {
    // A buffer the compositor still shows stays valid for it until the
    // next one is attached: destroying the proxy only ends the program's side.
    if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    if (b.data != nullptr) ::munmap(b.data, b.size);
    b = Buffer{};
  }
  width_ = height_ = 0;
}

void WaylandCanvas::send() {
  if (pixels_ == nullptr || lost()) return;
  take_released();
  Buffer* free = nullptr;
  for (Buffer& b : buffers_) {
    if (!b.busy && b.buffer != nullptr) free = &b;
  }
  unsent_ = free == nullptr;
  if (free == nullptr) return;  // shown when one comes back (end_wait)
  // Every buffer gets the whole picture: what it held before is older than
  // the area the renderer just changed.
  for (int y = 0; y < height_; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(free->data) + static_cast<std::size_t>(y) * width_ * 4,
                static_cast<const std::uint8_t*>(pixels_->pixels) + static_cast<std::size_t>(y) * pixels_->pitch,
                static_cast<std::size_t>(width_) * 4);
  }
  wl_surface_attach(surface_, free->buffer, 0, 0);
  wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(surface_);
  free->busy = true;
  wl_display_flush(display_);
}

void WaylandCanvas::take_released() {
  if (queue_ != nullptr && !lost()) wl_display_dispatch_queue_pending(display_, queue_);
}

void WaylandCanvas::destroy() {
  if (lost()) {
    abandon();
    return;
  }
  free_pixels();
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  shm_ = nullptr;
  registry_ = nullptr;
  queue_ = nullptr;
  abandon();
}

namespace {
// What was made on a connection that broke: nothing of it may be called any
// more (a jump out of a call may have left the client library's lock held),
// so it stays as it is to the process's end, held here rather than forgotten
// (where a leak check would take it for lost). A few windows' worth.
void* left_with_connection[32];
std::size_t left_count = 0;

void leave(void* object) {
  if (object != nullptr && left_count < std::size(left_with_connection)) left_with_connection[left_count++] = object;
}
}  // namespace

void WaylandCanvas::abandon() {
  leave(queue_);
  leave(registry_);
  leave(shm_);
  for (Buffer& b : buffers_) leave(b.buffer);
  display_ = nullptr;
  surface_ = nullptr;
  queue_ = nullptr;
  registry_ = nullptr;
  shm_ = nullptr;
  window_ = nullptr;
  pixels_ = nullptr;
  renderer_ = nullptr;
  for (Buffer& b : buffers_) b = Buffer{};
  width_ = height_ = 0;
  reading_ = false;
}

int WaylandCanvas::descriptor() const { return display_ != nullptr && !lost() ? wl_display_get_fd(display_) : -1; }

bool WaylandCanvas::lost() const {
  if (!lost_ && display_ != nullptr && wl_display_get_error(display_) != 0) {
    lost_ = true;
    if (set_up_) {
      static constexpr char kLine[] = "ornavel: lost the connection to the display\n";
      [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    }
  }
  return lost_;
}

bool WaylandCanvas::prepare_wait() {
  if (display_ == nullptr || lost()) return false;
  take_released();
  if (unsent_) send();
  // -1: events wait on SDL's queue already; SDL's pump dispatches them.
  if (wl_display_prepare_read(display_) != 0) return false;
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    return false;
  }
  reading_ = true;
  return true;
}

void WaylandCanvas::end_wait() {
  if (!reading_) return;
  reading_ = false;
  pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
  if (::poll(&ready, 1, 0) > 0) {
    wl_display_read_events(display_);  // a broken connection: lost() says so
  } else {
    wl_display_cancel_read(display_);
  }
  take_released();
  if (unsent_) send();
}

#else
// Without Wayland's client library there is nothing to draw on here.
bool WaylandCanvas::make(SDL_Window*) { return false; }
bool WaylandCanvas::fit() { return false; }
void WaylandCanvas::send() {}
void WaylandCanvas::destroy() {}
void WaylandCanvas::abandon() {}
int WaylandCanvas::descriptor() const { return -1; }
bool WaylandCanvas::prepare_wait() { return false; }
void WaylandCanvas::end_wait() {}
bool WaylandCanvas::lost() const { return false; }
#endif

}  // namespace ornavel
