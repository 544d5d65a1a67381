#include "platform/sdl/sdl_picture.hpp"

#include <SDL.h>

#include "platform/sdl/wayland_canvas.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ornavel {
namespace {
constexpr int kWidth = FrameView::kWidth;
constexpr int kHeight = FrameView::kHeight;
}  // namespace

bool SdlPicture::make(SDL_Window* window, SDL_Renderer* renderer, PictureShape shape, WaylandCanvas* canvas) {
  window_ = window;
  renderer_ = renderer;
  canvas_ = canvas;
  shape_ = shape;
  if (!create_texture()) return false;
  SDL_RendererInfo info;
  // The 4:3 drawing passes through a texture of its own: always whole.
  partial_presents_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr &&
                      std::string_view(info.name) == "software" && shape_ == PictureShape::kSquarePixels;
  output_w_ = output_h_ = 0;
  fit_to_output();
  forget_shown();
  redraw_ = true;
  return true;
}

void SdlPicture::destroy() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  abandon();
}

void SdlPicture::abandon() {
  prescaled_ = nullptr;
  prescaled_size_ = {0, 0};
  texture_ = nullptr;
  renderer_ = nullptr;
  canvas_ = nullptr;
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

bool SdlPicture::create_texture() {
  // The window's own format where it is 32-bit XRGB: the software renderer
  // then scales by copying pixels into the window's surface rather than
  // converting each on the way. The colour table below fills both alike (the
  // top byte is ignored or opaque).
  const Uint32 window_format = canvas_ != nullptr ? Uint32{SDL_PIXELFORMAT_RGB888} : SDL_GetWindowPixelFormat(window_);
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
void SdlPicture::fit_to_output() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  if (w == output_w_ && h == output_h_) return;
  output_w_ = w;
  output_h_ = h;
  placement_ = place_picture(w, h, shape_);
  redraw_ = true;
}

Placement SdlPicture::output_rect(const Area& area) const {
  const Placement& p = placement_;
  const int x0 = p.x + area.x0 * p.w / kWidth, x1 = p.x + area.x1 * p.w / kWidth;
  const int y0 = p.y + area.y0 * p.h / kHeight, y1 = p.y + area.y1 * p.h / kHeight;
  return {x0, y0, x1 - x0, y1 - y0};
}

bool SdlPicture::ensure_prescaled(const Prescale& prescale) {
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
void SdlPicture::draw_picture() {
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

void SdlPicture::present(const FrameView& frame) {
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
    if (canvas_ != nullptr) canvas_->send();
    redraw_ = false;
  } else if (!changed.empty()) {
    present_area(changed);
  }
}

// Only the software renderer draws straight into the window's surface, which
// keeps its pixels between presents: there the changed area alone is copied
// and sent. (An OpenGL back buffer holds nothing defined after a present.)
void SdlPicture::present_area(const Area& area) {
  const SDL_Rect source{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
  const Placement out = output_rect(area);
  const SDL_Rect target{out.x, out.y, out.w, out.h};
  SDL_RenderCopy(renderer_, texture_, &source, &target);
  SDL_RenderFlush(renderer_);
  if (canvas_ != nullptr) {
    canvas_->send();
    return;
  }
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

void SdlPicture::forget_shown() {
  shown_changes_.reset();
  shown_valid_ = false;
}

// The smallest rectangle holding every pixel that differs from what the
// texture holds; all of it when the palette changed or nothing is known.
// Comparing 64,000 bytes costs a few microseconds; converting and sending a
// whole 4K screen for one typed character costs milliseconds.
SdlPicture::Area SdlPicture::changed_area(const FrameView& frame) const {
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
bool SdlPicture::upload(const FrameView& frame, const Area& area) {
  std::array<std::uint32_t, 256> argb;
  const Rgb6* palette = frame.palette;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | static_cast<std::uint32_t>(eight_bit_level(palette[i].r)) << 16 |
              static_cast<std::uint32_t>(eight_bit_level(palette[i].g)) << 8 |
              eight_bit_level(palette[i].b);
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

}  // namespace ornavel
