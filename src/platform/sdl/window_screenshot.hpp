#pragma once
// F12 in the window (and Ctrl+S in the explorer): the picture as it stands saved to
// ornavel-YYYYMMDD-HHMMSS.png, never over a file (the next free number, or
// the pictures directory when the current one cannot be written to), and
// the words the title shows for it. No SDL: it is handed the frame.
#include <cstdint>
#include <span>
#include <string>

#include "devices/console.hpp"
#include "devices/frame.hpp"
#include "devices/picture_file.hpp"

namespace ornavel {

class WindowScreenshot {
 public:
  // Where pictures are written, and where a failure is also said (null
  // `pictures`: F12 does nothing).
  void save_through(PictureFiles* pictures, Console* console) {
    pictures_ = pictures;
    console_ = console;
  }
  // Saves `frame` under a name of the second it was taken; a name that is
  // taken already is never written over. The notice for the title, empty
  // when nothing was tried.
  std::string save(const FrameView& frame);
  // The same for a picture already encoded (the explorer's view as shown);
  // empty `png` is a picture that could not be made, for the reason `failure`.
  std::string save_encoded(std::span<const std::uint8_t> png, std::string failure);

 private:
  static std::string name_now();
  std::string said(const std::string& name, const std::string& saved, const std::string& failure);

  PictureFiles* pictures_ = nullptr;
  Console* console_ = nullptr;
};

}  // namespace ornavel
