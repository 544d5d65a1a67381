#pragma once
// The picture in the window: the streaming texture the 8-bit frame is
// converted into, what changed since the last upload, the 4:3 drawing's
// whole-pixel step, and where the picture sits in the window's output. Every
// call that takes the renderer runs guarded (x11::guarded) by its caller.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "devices/frame.hpp"
#include "platform/sdl/sdl_placement.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace ornavel {

class WaylandCanvas;

class SdlPicture {
 public:
  // Drawn by `renderer` into `window` at `shape`, or into `canvas` when
  // given (its renderer, on Wayland); false when its texture cannot be made.
  bool make(SDL_Window* window, SDL_Renderer* renderer, PictureShape shape, WaylandCanvas* canvas = nullptr);
  // The textures destroyed; a later make() starts anew.
  void destroy();
  // The textures left as they are: SDL is never called again.
  void abandon();

  // The window was exposed or resized: everything is drawn at the next present.
  void redraw() { redraw_ = true; }
  // The renderer's device was reset, and the textures with it.
  void lose_textures() {
    texture_lost_ = true;
    redraw_ = true;
  }
  // Uploads what changed since the last present and shows it, or everything
  // when the window needs it; nothing when neither happened.
  void present(const FrameView& frame);
  // The frame last presented (no pixels before the first).
  const FrameView& frame() const { return frame_; }

  // Where the picture sits in the output, and the output's size in pixels
  // (more than the window's on a HiDPI screen).
  const Placement& placement() const { return placement_; }
  int output_w() const { return output_w_; }
  int output_h() const { return output_h_; }

 private:
  // A rectangle of picture pixels, ends exclusive; empty when x1 <= x0.
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  bool create_texture();
  void fit_to_output();
  Area changed_area(const FrameView& frame) const;
  bool upload(const FrameView& frame, const Area& area);
  void present_area(const Area& area);
  void forget_shown();
  // The whole picture into its placement, bars around it.
  void draw_picture();
  bool ensure_prescaled(const Prescale& prescale);
  // Where picture area `area` lands in the output.
  Placement output_rect(const Area& area) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  WaylandCanvas* canvas_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;  // the 4:3 drawing's whole-pixel step
  Prescale prescaled_size_{0, 0};
  PictureShape shape_ = PictureShape::kSquarePixels;
  Placement placement_;
  int output_w_ = 0, output_h_ = 0;
  // The frame to show and the change count of what the texture holds.
  FrameView frame_{};
  std::optional<std::uint64_t> shown_changes_;
  // What the texture holds, to find what changed; valid after the first upload.
  // On the heap: the front end itself may live on a small stack.
  std::vector<std::uint8_t> shown_pixels_ =
      std::vector<std::uint8_t>(FrameView::kWidth * FrameView::kHeight);
  std::array<Rgb6, 256> shown_palette_{};
  bool shown_valid_ = false;
  // The renderer draws into the window's own surface, which keeps its pixels.
  bool partial_presents_ = false;
  bool redraw_ = false;
  bool texture_lost_ = false;
};

}  // namespace ornavel
