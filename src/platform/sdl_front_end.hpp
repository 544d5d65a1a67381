#pragma once
// The program's one SDL front end: the desktop window that shows the chart
// screen (the 320 x 200 picture scaled by whole factors with square, crisp
// pixels and black bars, resizable, Alt+Enter for full screen), its renderer,
// and SDL's event pump. It handles the window's own events itself (redraws,
// full screen, the close) and hands the keyboards their key events, in order.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "devices/console.hpp"
#include "devices/display.hpp"
#include "devices/picture_file.hpp"
#include "devices/pointer_titles.hpp"
#include "platform/sdl_placement.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ornavel {

class SdlFrontEnd final : public Display {
 public:
  // How long the title tells of a saved picture (or why it was not saved).
  static constexpr std::chrono::milliseconds kNoticeTime{2000};

  SdlFrontEnd() = default;
  SdlFrontEnd(const SdlFrontEnd&) = delete;
  SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;
  ~SdlFrontEnd() override;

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

  // The title when the pointer is over no record ("Ornavel" unless set).
  void set_title(std::string title);
  // Shows the picture at the old screen's 4:3 shape (rows 1.2 times as tall),
  // crisp: whole-pixel scaling, then one smooth step. Set before open().
  void set_four_three(bool on) { shape_ = on ? PictureShape::kFourThree : PictureShape::kSquarePixels; }
  // From the pointer's first move on, the title names what is under it (null: never).
  void follow_pointer(const PointerTitles* titles) { titles_ = titles; }
  // F12 saves the picture as it stands to ornavel-YYYYMMDD-HHMMSS.png in the
  // current directory through `pictures`, never replacing a file; a failure
  // is also said on `console` (null: F12 does nothing).
  void save_pictures(PictureFiles* pictures, Console* console) {
    pictures_ = pictures;
    console_ = console;
  }
  const std::string& title() const { return shown_title_; }

  // The next key press (SDL_KEYDOWN) or typed text (SDL_TEXTINPUT) that SDL
  // holds, in the order typed; the window's own events before it are handled
  // on the way. False when SDL holds no more input, and after the close.
  bool next_input(SDL_Event& event);
  // True once the window was closed (its close button, or SDL's quit).
  bool closed() const { return closed_; }
  // Drops the key presses and text that SDL holds; other events stay.
  void drop_input();

  // Sleeps until the window has events, a signal arrived or (only with
  // `watch_stdin`) standard input is ready; returns at once when SDL or Xlib
  // already holds events. Call it once next_input() said there is no more and
  // the window was refreshed. True when standard input is ready.
  bool wait(bool watch_stdin);

  // While the program is busy (the table is read): the window's own events
  // are handled (redraws, full screen, the close) and the frame shown again
  // when it needs it; key presses and text stay queued for the prompt.
  void keep_drawn();
  // The descriptor that becomes readable when the window has events, or -1.
  int event_descriptor() const;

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
  // Takes note of a window event (redraw, full screen, close); false for
  // events that are the keyboards'.
  bool take_window_event(const SDL_Event& event);
  void toggle_fullscreen();
  void draw_picture();
  bool ensure_prescaled(const Prescale& prescale);
  // The pointer moved to window point (x, y), or left the window.
  void pointer_at(int x, int y);
  void pointer_left();
  void show_title(const std::string& title);
  void set_utf8_title();
  // The title the pointer's place calls for (a notice waits for its end).
  void update_title();
  void save_picture();
  void notice(std::string text);
  // Ends a notice whose time is up; the milliseconds left of one still shown, or -1.
  int notice_left_ms();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;  // the 4:3 drawing's whole-pixel step
  Prescale prescaled_size_{0, 0};
  std::string failure_;
  PictureShape shape_ = PictureShape::kSquarePixels;
  Placement placement_;
  // The title: the plain one, the one shown, and the pointer's part in it.
  std::string plain_title_ = "Ornavel";
  std::string shown_title_;
  const PointerTitles* titles_ = nullptr;
  bool following_ = false;                      // the pointer has moved since the window opened
  std::optional<std::optional<PicturePixel>> rest_;  // where it was first seen
  std::optional<PicturePixel> pointer_;         // the picture pixel under it, if any
  std::optional<std::chrono::steady_clock::time_point> notice_until_;
  PictureFiles* pictures_ = nullptr;
  Console* console_ = nullptr;
  // The frame to show and the change count of what the texture holds.
  FrameView frame_{};
  std::optional<std::uint64_t> shown_changes_;
  bool redraw_ = false;
  bool texture_lost_ = false;
  bool closed_ = false;
  int output_w_ = 0, output_h_ = 0;
};

// The 8-bit colour of a 6-bit level: full range, 63 becomes 255.
constexpr std::uint8_t level_to_8bit(std::uint8_t level) {
  level &= 0x3F;
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

}  // namespace ornavel
