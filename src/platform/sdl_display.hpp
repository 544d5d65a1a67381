#pragma once
// The chart screen in a desktop window: the 320 x 200 picture scaled by whole
// factors with square, crisp pixels and black bars, resizable, Alt+Enter for
// full screen.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "devices/display.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ornavel {

class SdlDisplay final : public Display {
 public:
  SdlDisplay() = default;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;
  ~SdlDisplay() override;

  // Opens the window. False when there is no display to show it on (SDL fell
  // back to a headless video driver nobody asked for) or any part of the
  // window cannot be made; failure() then says why.
  bool open() override;
  bool is_open() const override { return window_ != nullptr; }
  // Uploads the picture when the frame changed and shows it; also redraws
  // after the window was exposed or resized. Does nothing when neither happened.
  void present(const FrameView& frame) override;
  // The last frame presented, shown again when it changed or the window needs it.
  void refresh() { if (frame_.pixels != nullptr) present(frame_); }
  // Closes the window and shuts SDL down, so nothing of it is left on screen.
  void close() override;

  // Takes note of window events that call for a redraw (exposed, resized,
  // render targets lost). Events of other kinds are ignored.
  void handle_event(const SDL_Event& event);
  // Switches between the window and the desktop-sized full screen.
  void toggle_fullscreen();

  // True once the connection to the display (the X server) broke. The window
  // is not touched again; it stays open until close() so that the keyboard
  // sees the loss rather than a window that went away.
  bool connection_lost() const;

  const std::string& failure() const { return failure_; }
  // For tests that look at what was presented.
  SDL_Window* window() const { return window_; }

 private:
  bool create_texture();
  void destroy();
  void fit_to_output();
  void watch_connection();
  void upload(const FrameView& frame);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::string failure_;
  // The frame to show and the change count of what the texture holds.
  FrameView frame_{};
  std::optional<std::uint64_t> shown_changes_;
  bool redraw_ = false;
  bool texture_lost_ = false;
  int output_w_ = 0, output_h_ = 0;
};

// The 8-bit colour of a 6-bit level: full range, 63 becomes 255.
constexpr std::uint8_t level_to_8bit(std::uint8_t level) {
  level &= 0x3F;
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

}  // namespace ornavel
