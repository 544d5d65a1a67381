#pragma once
// The program's one SDL front end: the desktop window that shows the chart
// screen (the 320 x 200 picture scaled by whole factors with square, crisp
// pixels and black bars, resizable, Alt+Enter for full screen) and SDL's
// event pump. It puts together the window (sdl_window), the picture
// (sdl_picture), the title (window_title) and F12 (window_screenshot),
// handles the window's own events itself (redraws, full screen, the close,
// the pointer, F12) and hands the keyboards their input, in order, as
// WindowInput: no SDL event leaves it.
#include <bitset>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "devices/console.hpp"
#include "devices/display.hpp"
#include "devices/keys.hpp"
#include "devices/picture_file.hpp"
#include "devices/pointer_titles.hpp"
#include "devices/window_view.hpp"
#include "platform/sdl/sdl_picture.hpp"
#include "platform/sdl/sdl_placement.hpp"
#include "platform/sdl/sdl_view_frame.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "platform/sdl/window_screenshot.hpp"
#include "platform/sdl/window_title.hpp"

union SDL_Event;

namespace ornavel {

// A key press or typed text of the window, in the order typed.
struct WindowInput {
  enum class Kind { kKey, kText };
  Kind kind = Kind::kKey;
  // kKey: the key it stands for; nothing for a modifier or lock key, or when
  // its character follows as text.
  std::optional<KeyEvent> key;
  // kKey: pressed anew (not a repeat) and a key of its own (not a modifier or
  // lock): what the key pause waits for.
  bool fresh_press = false;
  // kText: UTF-8, ends at the first NUL.
  char text[32] = {};
};

class SdlFrontEnd final : public Display {
 public:
  static constexpr std::chrono::milliseconds kNoticeTime = WindowTitle::kNoticeTime;

  // `now` is the notice timer's clock.
  explicit SdlFrontEnd(std::function<WindowTitle::Clock::time_point()> now = WindowTitle::Clock::now)
      : title_(std::move(now)) {}
  SdlFrontEnd(const SdlFrontEnd&) = delete;
  SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;
  ~SdlFrontEnd() override;

  // Opens the window. False when there is no display to show it on or any
  // part of the window cannot be made; failure() then says why.
  bool open() override;
  bool is_open() const override { return window_.window() != nullptr; }
  // Uploads the picture when the frame changed and shows it; also redraws
  // after the window was exposed or resized. Does nothing when neither happened.
  void present(const FrameView& frame) override;
  // The last frame presented, shown again when it changed or the window needs it.
  void refresh() {
    if (exploring_) {
      present_view();
    } else if (picture_.frame().pixels != nullptr) {
      present(picture_.frame());
    }
  }
  // Closes the window and shuts SDL down, so nothing of it is left on screen.
  void close() override;

  // The title when the pointer is over no record ("Ornavel" unless set).
  void set_title(std::string title);
  // The title names why the chart is empty from now on (WindowTitle::set_reason).
  void tell_reason(std::string_view line) override;
  // Shows the picture at the old screen's 4:3 shape (rows 1.2 times as tall),
  // crisp: whole-pixel scaling, then one smooth step. Set before open().
  void set_four_three(bool on) { shape_ = on ? PictureShape::kFourThree : PictureShape::kSquarePixels; }
  // The window's first factor (--scale) instead of the one chosen from the
  // screen's resolution. Set before open().
  void set_factor(std::optional<int> factor) { window_.ask_factor(factor); }
  // The EGL stand-in to hand SDL for Wayland windows (SdlWindow::use_egl_stand_in).
  void use_egl_stand_in(std::string path) { window_.use_egl_stand_in(std::move(path)); }
  // From the pointer's first move on, the title names what is under it (null: never).
  void follow_pointer(const PointerTitles* titles) { title_.follow(titles); }
  // F12 saves the picture as it stands as ornavel-YYYYMMDD-HHMMSS.png through
  // `pictures` (PictureFiles::save_new: the current directory or the pictures
  // directory, never over a file); a failure is also said on `console` (null:
  // F12 does nothing).
  void save_pictures(PictureFiles* pictures, Console* console) { screenshot_.save_through(pictures, console); }
  // Where the front end says what it chose in the user's stead (the software
  // renderer in place of OpenGL under a memory limit); null: nowhere.
  void report_to(Console* console) { console_ = console; }
  // F2, or the wheel over the picture, shows `view` instead of the picture
  // and F2 or Esc (as the view says) brings the picture back; `at_start`: shown as soon as the prompt waits.
  // While it is shown every key, text and pointer input goes to it and none
  // to the keyboards. Null: F2 is a key like any other.
  void explore_with(WindowView* view, bool at_start) {
    view_ = view;
    explore_at_start_ = at_start && view != nullptr;
  }
  bool exploring() const { return exploring_; }
  // The title the window shows.
  const std::string& title() const { return shown_title_; }

  // The next key press or typed text that SDL holds, in the order typed; the
  // window's own events before it are handled on the way. False when SDL
  // holds no more input, and after the close.
  bool next_input(WindowInput& input);
  // Rings the X server's bell for the window, so the desktop's bell settings
  // apply. False when it cannot (no X window, no keyboard extension): the
  // caller sounds a bell of its own. True, and nothing done, once the
  // connection was lost.
  bool ring_bell();

  // True once the window was closed (its close button, SDL's quit, another
  // client destroying it, or close()).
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
  SDL_Window* window() const { return window_.window(); }

 private:
  // What one event was to the front end.
  enum class Taken { kWindow, kInput, kScreenshot, kEnterView, kViewInput };
  Taken take_event(const SDL_Event& event, WindowInput& input);
  // While the explorer is shown: its input, into view_input_; nothing for the
  // window's own events (F12, Alt+Enter among them).
  std::optional<Taken> take_view_event(const SDL_Event& event);
  // A wheel step over the picture at the prompt: noted in entering_wheel_,
  // true when it brings the explorer.
  bool wheel_into_view(const SDL_Event& event);
  void take_x_event(const SDL_Event& event);
  void pointer_at(int x, int y, bool moved);
  // F12 asked for and the title's change: the work that makes texts, done
  // between guarded calls.
  void settle(const char* title_site);
  // Shows the title's text now when it differs from the one shown.
  void show_title(const char* site);
  // Sets the title, both forms made by the caller before its guard. Call it guarded.
  void put_title(const std::string& utf8, const std::string& latin1);
  // The notice's end, when its time is up; the milliseconds left of one, or -1.
  int end_notice();
  void abandon();
  // The explorer: in, out, what its input asks for, its frame.
  void enter_view();
  void leave_view();
  void take_view_reply(const ViewReply& reply);
  void present_view();
  // A pointer place in window coordinates as output pixels, into view_input_.
  void view_pointer(ViewInput::Kind kind, int x, int y);

  SdlWindow window_;
  SdlPicture picture_;
  WindowTitle title_;
  WindowScreenshot screenshot_;
  PictureShape shape_ = PictureShape::kSquarePixels;
  std::string failure_;
  std::string shown_title_;
  bool screenshot_wanted_ = false;
  WindowView* view_ = nullptr;
  SdlViewFrame view_frame_;
  bool explore_at_start_ = false;
  bool exploring_ = false;
  bool view_stale_ = false;    // the view's frame must be drawn again
  int view_w_ = 0, view_h_ = 0;  // the size the view was given
  ViewInput view_input_;       // the input a guarded poll took for the view
  FrameView latest_frame_{};   // the picture's newest frame while the view is shown
  struct EnteringWheel {
    int x = 0, y = 0;  // window coordinates
    double steps = 0;
  };
  std::optional<EnteringWheel> entering_wheel_;
  bool closed_ = false;
  Console* console_ = nullptr;
  // Keys down in the window, by scancode: on Wayland the wait wakes for
  // their repeats.
  std::bitset<512> held_keys_;
};

}  // namespace ornavel
