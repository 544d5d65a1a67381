#pragma once
// The explorer's frame in the window: a streaming texture at the window's
// output resolution that the view draws into while it is locked, then shown
// whole. Every call runs guarded (x11::guarded) by its caller; the drawing
// between lock() and show() calls nothing of SDL.
#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace ornavel {

class SdlViewFrame {
 public:
  // The texture made (again) at `width` x `height` when its size differs, and
  // locked: `pixels` (0x00RRGGBB) and `pitch` are where to draw. False when
  // it cannot be made or locked.
  bool lock(SDL_Renderer* renderer, int width, int height, std::uint32_t*& pixels, int& pitch);
  // Unlocks what lock() locked and shows it.
  void show();
  // The texture destroyed (back to the faithful screen).
  void destroy();
  // Forgotten without calling SDL (the connection is gone).
  void abandon();

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  bool locked_ = false;
};

}  // namespace ornavel
