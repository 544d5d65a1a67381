// The front end's side of the window's title: the plain title, a reason,
// the pointer's readout and F12's notice, each set through a guarded call.
#include "platform/sdl/sdl_front_end.hpp"

#include <SDL.h>

#include "platform/sdl/x11_connection.hpp"
#include "platform/sdl/x11_window_properties.hpp"

namespace ornavel {

void SdlFrontEnd::set_title(std::string title) {
  title_.set_plain(std::move(title));
  show_title("title");
}

void SdlFrontEnd::tell_reason(std::string_view line) {
  title_.set_reason(line);
  show_title("reason");
}

void SdlFrontEnd::show_title(const char* site) {
  if (!is_open() || connection_lost()) return;
  const std::string& wanted = title_.text();
  if (wanted == shown_title_) return;
  // Made before the guard, used inside only through plain pointers.
  const std::string latin1 = latin1_of(wanted);
  if (!x11::guarded(site, [&] { put_title(wanted, latin1); })) return;
  shown_title_ = wanted;
}

// In the X window's properties where there is one (SDL's own title code
// leaks inside libX11 on every change), else through SDL.
void SdlFrontEnd::put_title(const std::string& utf8, const std::string& latin1) {
  if (window_.x_window() != 0) {
    x11::set_title(utf8.c_str(), static_cast<int>(utf8.size()), latin1.c_str(), static_cast<int>(latin1.size()));
  } else {
    SDL_SetWindowTitle(window_.window(), utf8.c_str());
  }
}

int SdlFrontEnd::end_notice() {
  const int left = title_.notice_left_ms();
  if (left < 0) show_title("notice end");
  return left;
}

void SdlFrontEnd::settle(const char* title_site) {
  if (screenshot_wanted_) {
    screenshot_wanted_ = false;
    const std::string notice = screenshot_.save(picture_.frame());
    if (!notice.empty()) {
      title_.notice(notice);
      title_site = "notice";
    }
  }
  show_title(title_site);
}

// Work only when the pixel under the pointer changes; the title's text is
// made after the guarded call that read the event.
void SdlFrontEnd::pointer_at(int x, int y, bool moved) {
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(window_.window(), &window_w, &window_h);
  if (window_w <= 0 || window_h <= 0) return;
  // Window coordinates to the output's pixels (more of them on a HiDPI screen).
  const double sx = static_cast<double>(picture_.output_w()) / window_w;
  const double sy = static_cast<double>(picture_.output_h()) / window_h;
  const std::optional<PicturePixel> pixel = pixel_at(picture_.placement(), (x + 0.5) * sx, (y + 0.5) * sy);
  if (moved) {
    title_.pointer_moved_to(pixel);
  } else {
    title_.pointer_at(pixel);
  }
}

// Called inside a guard: only plain state changes here.

}  // namespace ornavel
