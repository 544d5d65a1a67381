#pragma once
// What the window's title says: the plain title; once the pointer has moved,
// what lies under it; for two seconds after F12, a notice. Plain logic on a
// clock given to it, with no SDL, so it is checked without a window; the
// front end shows the text it asks for.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "devices/pointer_titles.hpp"
#include "platform/sdl/sdl_placement.hpp"

namespace ornavel {

class WindowTitle {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the title tells of a saved picture (or why it was not saved).
  static constexpr std::chrono::milliseconds kNoticeTime{2000};
  // The most characters of a reason a title shows: what a title bar of a
  // window 960 pixels wide holds.
  static constexpr std::size_t kReasonLength = 110;

  explicit WindowTitle(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // The title when the pointer is over no record ("Ornavel" unless set).
  void set_plain(std::string title);
  const std::string& plain() const { return plain_; }
  // Why the chart is empty (a diagnostic line): from now on the title names
  // it, "Ornavel — " and the line without the program's name, shortened to
  // kReasonLength characters, whatever the pointer is over (a notice still
  // shows for its time).
  void set_reason(std::string_view line);
  // Where the titles under the pointer come from (null: never).
  void follow(const PointerTitles* titles);

  // A new window: the pointer is wherever it is, at rest, until it moves.
  void window_opened();
  // The window system says the pointer is over `pixel` (nothing: outside the
  // picture). It says so also when a window appears under a pointer at rest:
  // the first place seen is taken for that, and the title follows from the
  // first place that differs.
  void pointer_at(std::optional<PicturePixel> pixel);
  // The pointer really moved, to `pixel` (the X server's own motion event):
  // the title follows it from now on, also for its first move into the window.
  void pointer_moved_to(std::optional<PicturePixel> pixel);
  void pointer_left();

  // While a second view is shown (the explorer), its title instead of the
  // pointer's readout; an empty one is the plain title. Nothing: back to the
  // pointer's readout.
  void set_view(std::optional<std::string> title);

  // Shows `text` for kNoticeTime instead of anything else.
  void notice(std::string text);
  // Ends a notice whose time is up; the milliseconds left of one still
  // shown, or -1 when none is.
  int notice_left_ms();

  // The title to show now. The pointer's title is asked for only when the
  // pixel under it changed.
  const std::string& text();

 private:
  void pointer_changed(std::optional<PicturePixel> pixel);

  std::function<Clock::time_point()> now_;
  std::string plain_ = "Ornavel";
  std::string reason_;
  const PointerTitles* titles_ = nullptr;
  bool following_ = false;                           // the pointer has moved since the window opened
  std::optional<std::optional<PicturePixel>> rest_;  // where it was first seen
  std::optional<PicturePixel> pointer_;              // the picture pixel under it, if any
  std::optional<std::string> view_;
  std::optional<Clock::time_point> notice_until_;
  std::string notice_;
  // The title last made, and whether it must be made again.
  std::string text_ = plain_;
  bool stale_ = false;
};

// `utf8` in ISO 8859-1, the text of an X STRING property: every character
// from U+0000 to U+00FF as its byte, `?` for every other one and for every
// byte that is not part of well-formed UTF-8.
std::string latin1_of(std::string_view utf8);

// `utf8` cut to at most `length` characters, the last of them "…" when it
// was longer; never inside a character.
std::string shortened(std::string_view utf8, std::size_t length);

}  // namespace ornavel
