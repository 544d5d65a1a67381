#pragma once
// The picture's way to a real device. The program only ever writes an 8-bit
// picture and its palette; a Display shows them.
#include <string>
#include <string_view>

#include "devices/frame.hpp"

namespace ornavel {

class Display {
 public:
  virtual ~Display() = default;
  // Switches to the 320 x 200, 256-colour picture. False when no display can show it.
  virtual bool open() = 0;
  // Why the last open() failed, in a few words for a diagnostic line; empty
  // when it did not fail or there is nothing to say.
  virtual std::string failure() const { return {}; }
  // True while the picture is shown (after open, before close).
  virtual bool is_open() const = 0;
  // Shows the frame if it changed since the last call; the display keeps the
  // view and redraws from it by itself (an exposed or resized window).
  virtual void present(const FrameView& frame) = 0;
  // Goes back to what was there before open (closes the window).
  virtual void close() = 0;
  // Why nothing is drawn (no table was found, or its reading stopped): the
  // first line of the diagnostic, told while the prompt waits. A display
  // that has no place for it ignores it.
  virtual void tell_reason(std::string_view line) { (void)line; }
};

}  // namespace ornavel
