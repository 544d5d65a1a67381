/*
 * Keeps one texture across frames: lock() remakes it only for a new renderer or size, and show()
 * presents only after a lock() that succeeded.
 */
#include "platform/sdl/sdl_view_frame.hpp"

#include <SDL.h>

namespace ornavel {

bool SdlViewFrame::lock(SDL_Renderer* renderer, int width, int height, std::uint32_t*& pixels, int& pitch) {
  // A texture belongs to the renderer that made it, so equal sizes are not enough.
  if (texture_ != nullptr && (renderer != renderer_ || width != width_ || height != height_)) destroy();
  if (texture_ == nullptr) {
    // XRGB in native order: cairo's RGB24 as it lies in memory.
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) return false;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    renderer_ = renderer;
    width_ = width;
    height_ = height;
  }
  void* memory = nullptr;
  // The locked memory need not hold the previous frame, so the view must fill every pixel.
  if (SDL_LockTexture(texture_, nullptr, &memory, &pitch) != 0) return false;
  locked_ = true;
  pixels = static_cast<std::uint32_t*>(memory);
  return true;
}

void SdlViewFrame::show() {
  if (!locked_) return;
  locked_ = false;
  SDL_UnlockTexture(texture_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlViewFrame::destroy() {
  if (texture_ != nullptr) {
    if (locked_) SDL_UnlockTexture(texture_);
    SDL_DestroyTexture(texture_);
  }
  // With the fields cleared, a second destroy() does nothing and the next lock() starts anew.
  abandon();
}

void SdlViewFrame::abandon() {
  texture_ = nullptr;
  renderer_ = nullptr;
  width_ = height_ = 0;
  locked_ = false;
}

}  // namespace ornavel
