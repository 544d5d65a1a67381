#pragma once
// What the window's title says about the picture pixel under the pointer.
#include <string>

namespace ornavel {

class PointerTitles {
 public:
  virtual ~PointerTitles() = default;
  // The whole title while the pointer is over pixel (x, y) of the picture
  // (0 <= x < 320, 0 <= y < 200).
  virtual std::string title_at(int x, int y) const = 0;
};

}  // namespace ornavel
