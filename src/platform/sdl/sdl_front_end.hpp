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
#include <vector>

#include "devices/console.hpp"
#include "devices/display.hpp"
#include "devices/picture_file.hpp"
#include "devices/pointer_titles.hpp"
#include "platform/sdl/sdl_placement.hpp"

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
  // F12 saves the picture as it stands as ornavel-YYYYMMDD-HHMMSS.png through
  // `pictures` (PictureFiles::save_new: the current directory or the pictures
  // directory, never over a file); a failure is also said on `console` (null:
  // F12 does nothing).
  void save_pictures(PictureFiles* pictures, Console* console) {
    pictures_ = pictures;
    console_ = console;
  }
  const std::string& title() const { return shown_title_; }

  // The next key press (SDL_KEYDOWN) or typed text (SDL_TEXTINPUT) that SDL
  // holds, in the order typed; the window's own events before it are handled
  // on the way. False when SDL holds no more input, and after the close.
  bool next_input(SDL_Event& event);
  // True once the window was closed (its close button, SDL's quit, or another
  // client destroying it).
  bool closed() const;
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

  std::string failure() const override { return failure_; }
  // For tests that look at what was presented.
  SDL_Window* window() const { return window_; }

 private:
  bool init_video();
  bool set_up();
  void abandon();
  void present_now(const FrameView& frame);
  bool create_texture();
  void destroy();
  void fit_to_output();
  void watch_connection();
  // A rectangle of picture pixels, ends exclusive; empty when x1 <= x0.
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  Area changed_area(const FrameView& frame) const;
  bool upload(const FrameView& frame, const Area& area);
  void present_area(const Area& area);
  void forget_shown();
  // Takes note of a window event (redraw, full screen, close); false for
  // events that are the keyboards'.
  bool take_window_event(const SDL_Event& event);
  void toggle_fullscreen();
  // The whole picture into its placement, bars around it.
  void draw_picture();
  bool ensure_prescaled(const Prescale& prescale);
  // Where picture area `area` lands in the output.
  Placement output_rect(const Area& area) const;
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
  bool following_ = false;                           // the pointer has moved since the window opened
  std::optional<std::optional<PicturePixel>> rest_;  // where it was first seen
  std::optional<PicturePixel> pointer_;              // the picture pixel under it, if any
  std::optional<std::chrono::steady_clock::time_point> notice_until_;
  PictureFiles* pictures_ = nullptr;
  Console* console_ = nullptr;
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
  bool closed_ = false;
  unsigned long x_window_ = 0;  // the X11 window, when the driver is X11
  // Full screen made by the program itself, and the window's place before it.
  bool own_fullscreen_ = false;
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_;
  int output_w_ = 0, output_h_ = 0;
};

}  // namespace ornavel
