// The front end's side of the explorer: into it and out of it, what its
// replies ask for, and its frame drawn into a texture of the window's own
// resolution. The view's work (its input, its drawing, its texts) is done
// between guarded calls, never inside one.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/sdl/sdl_front_end.hpp"
#include "platform/sdl/sdl_key_map.hpp"
#include "platform/sdl/x11_connection.hpp"

namespace ornavel {

// Called inside a guard: plain values only.
void SdlFrontEnd::view_pointer(ViewInput::Kind kind, int x, int y) {
  view_input_ = ViewInput{};
  view_input_.kind = kind;
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(window_.window(), &window_w, &window_h);
  // Window coordinates to the frame's pixels (more of them on a HiDPI screen).
  const double sx = window_w > 0 && view_w_ > 0 ? static_cast<double>(view_w_) / window_w : 1;
  const double sy = window_h > 0 && view_h_ > 0 ? static_cast<double>(view_h_) / window_h : 1;
  view_input_.x = (x + 0.5) * sx;
  view_input_.y = (y + 0.5) * sy;
}

namespace {

double wheel_steps(const SDL_MouseWheelEvent& wheel) {
  const double steps = wheel.preciseY != 0 ? wheel.preciseY : wheel.y;
  return wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps;
}

}  // namespace

// Called inside a guard: plain state changes only.
bool SdlFrontEnd::wheel_into_view(const SDL_Event& event) {
  if (view_ == nullptr || !view_->ready() || wheel_steps(event.wheel) == 0) return false;
  int x = 0, y = 0, window_w = 0, window_h = 0;
  SDL_GetMouseState(&x, &y);
  SDL_GetWindowSize(window_.window(), &window_w, &window_h);
  if (window_w <= 0 || window_h <= 0) return false;
  const double sx = static_cast<double>(picture_.output_w()) / window_w;
  const double sy = static_cast<double>(picture_.output_h()) / window_h;
  if (!pixel_at(picture_.placement(), (x + 0.5) * sx, (y + 0.5) * sy)) return false;  // over the bars
  entering_wheel_ = EnteringWheel{x, y, wheel_steps(event.wheel)};
  return true;
}

// Called inside a guard: plain state changes only.
std::optional<SdlFrontEnd::Taken> SdlFrontEnd::take_view_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      view_pointer(ViewInput::Kind::kMotion, event.motion.x, event.motion.y);
      return Taken::kViewInput;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      view_pointer(event.type == SDL_MOUSEBUTTONDOWN ? ViewInput::Kind::kButtonDown : ViewInput::Kind::kButtonUp,
                   event.button.x, event.button.y);
      view_input_.left_button = event.button.button == SDL_BUTTON_LEFT;
      return Taken::kViewInput;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      view_pointer(ViewInput::Kind::kWheel, x, y);
      view_input_.wheel = wheel_steps(event.wheel);
      return Taken::kViewInput;
    }
    case SDL_KEYDOWN: {
      if (is_screenshot_key(event.key.keysym) || is_alt_enter(event.key.keysym)) return std::nullopt;
      const std::optional<ViewInput> key = view_key_of(event.key.keysym, event.key.repeat != 0);
      if (!key) return Taken::kWindow;  // its text follows, or the explorer has no use for it
      view_input_ = *key;
      return Taken::kViewInput;
    }
    case SDL_TEXTINPUT:
      view_input_ = ViewInput{};
      view_input_.kind = ViewInput::Kind::kText;
      static_assert(sizeof view_input_.text >= sizeof event.text.text);
      std::memcpy(view_input_.text, event.text.text, sizeof event.text.text);
      view_input_.text[sizeof view_input_.text - 1] = '\0';
      return Taken::kViewInput;
    default:
      return std::nullopt;
  }
}

void SdlFrontEnd::enter_view() {
  int w = 0, h = 0;
  SDL_Renderer* renderer = window_.renderer();
  if (!x11::guarded("explorer", [&] { SDL_GetRendererOutputSize(renderer, &w, &h); })) return;
  exploring_ = true;
  view_w_ = w > 0 ? w : 1;
  view_h_ = h > 0 ? h : 1;
  view_->enter(view_w_, view_h_);
  view_stale_ = true;
  title_.set_view(view_->title());
}

void SdlFrontEnd::leave_view() {
  exploring_ = false;
  title_.set_view(std::nullopt);
  if (!x11::guarded("explorer close", [&] { view_frame_.destroy(); })) {
    view_frame_.abandon();
    return;
  }
  // The whole picture again, with whatever changed on it meanwhile.
  picture_.redraw();
  const FrameView frame = latest_frame_.pixels != nullptr ? latest_frame_ : picture_.frame();
  latest_frame_ = FrameView{};
  if (frame.pixels != nullptr) present(frame);
}

void SdlFrontEnd::take_view_reply(const ViewReply& reply) {
  if (reply.leave) {
    leave_view();
    return;
  }
  if (reply.redraw) view_stale_ = true;
  if (reply.fullscreen) {
    if (!x11::guarded("full screen", [&] { window_.toggle_fullscreen(); })) return;
    view_stale_ = true;
  }
  if (reply.copy) {
    // Made before the guard, used inside only through a plain pointer.
    const std::string text = view_->clipboard_text();
    const char* bytes = text.c_str();
    if (!x11::guarded("clipboard", [&] { SDL_SetClipboardText(bytes); })) return;
  }
  if (reply.save) {
    std::string failure;
    const std::vector<std::uint8_t> png = view_->png(failure);
    const std::string notice = screenshot_.save_encoded(png, failure);
    if (!notice.empty()) title_.notice(notice);
  }
  title_.set_view(view_->title());
}

void SdlFrontEnd::present_view() {
  if (!is_open() || connection_lost() || view_ == nullptr) return;
  int w = 0, h = 0;
  SDL_Renderer* renderer = window_.renderer();
  if (!x11::guarded("explorer frame", [&] { SDL_GetRendererOutputSize(renderer, &w, &h); })) return;
  if (w <= 0 || h <= 0) return;
  if (w != view_w_ || h != view_h_) {
    view_w_ = w;
    view_h_ = h;
    view_->resize(w, h);
    view_stale_ = true;
  }
  if (!view_stale_) return;
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  bool locked = false;
  if (!x11::guarded("explorer frame", [&] { locked = view_frame_.lock(renderer, w, h, pixels, pitch); }) ||
      !locked) {
    return;
  }
  // Drawn between the guarded calls: the drawing talks to no server.
  if (!view_->draw(pixels, pitch)) std::memset(pixels, 0, static_cast<std::size_t>(pitch) * h);
  if (!x11::guarded("explorer frame", [&] { view_frame_.show(); })) return;
  view_stale_ = false;
}

}  // namespace ornavel
