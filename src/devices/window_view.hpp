#pragma once
// A second view of the chart in the same window (the explorer): the front end
// hands it plain input, shows the frame it draws at the window's own
// resolution and does what its replies ask (leave, full screen, copy, save).
// No window system type crosses this line.
#include <cstdint>
#include <string>
#include <vector>

namespace ornavel {

// One input of the window while the view is shown, in window output pixels.
struct ViewInput {
  enum class Kind : std::uint8_t { kKey, kText, kButtonDown, kButtonUp, kMotion, kWheel };
  // Keys without a character of their own, and kLetter for a letter or digit
  // held with Ctrl (no text follows those).
  enum class Key : std::uint8_t {
    kOther, kEscape, kEnter, kBackspace, kLeft, kRight, kUp, kDown, kF2, kF11, kLetter
  };
  Kind kind = Kind::kKey;
  Key key = Key::kOther;
  char letter = 0;     // kLetter: 'a'..'z' or '0'..'9'
  bool ctrl = false;
  bool repeat = false;
  char text[32] = {};  // kText: UTF-8, ends at the first NUL
  double x = 0, y = 0; // pointer inputs: where, in the frame's pixels
  double wheel = 0;    // kWheel: steps away from the user (positive: zoom in)
  bool left_button = false;  // kButtonDown / kButtonUp: the primary button
};

// What the front end does after an input.
struct ViewReply {
  bool redraw = false;      // the frame changed
  bool leave = false;       // back to the faithful screen
  bool fullscreen = false;  // into full screen and back
  bool copy = false;        // clipboard_text() to the clipboard
  bool save = false;        // png() saved as a picture
};

class WindowView {
 public:
  virtual ~WindowView() = default;
  // Whether there is anything to show yet (the chart was read).
  virtual bool ready() const = 0;
  // The view is shown in a frame of width x height pixels.
  virtual void enter(int width, int height) = 0;
  virtual void resize(int width, int height) = 0;
  virtual ViewReply feed(const ViewInput& input) = 0;
  // The frame into 32-bit pixels 0x00RRGGBB of the size last given, `stride`
  // bytes a row. False when it cannot be drawn.
  virtual bool draw(std::uint32_t* pixels, int stride) = 0;
  // The window's title for the view; empty: the plain title.
  virtual std::string title() const = 0;
  virtual std::string clipboard_text() const = 0;
  // The frame as shown, as a PNG file's bytes; empty with `failure` saying why.
  virtual std::vector<std::uint8_t> png(std::string& failure) = 0;
};

}  // namespace ornavel
