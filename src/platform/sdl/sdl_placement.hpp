#pragma once
// Where the 320 x 200 picture goes in the window's output, and which of its
// pixels lies under a point there. Pure arithmetic, so it is checked without
// a window.
#include <optional>

namespace ornavel {

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;  // in output pixels
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The picture's shape: 320 x 200 with square pixels, or 320 x 240 with each
// row 1.2 times as tall, the old screen's 4:3.
enum class PictureShape { kSquarePixels, kFourThree };

// The largest whole multiple of the shape that fits, centred; when not even
// one fits, the largest size of that shape that does (at least 1 x 1).
Placement place_picture(int output_w, int output_h, PictureShape shape);

struct PicturePixel {
  int x = 0, y = 0;
  friend bool operator==(const PicturePixel&, const PicturePixel&) = default;
};

// The picture pixel at output point (x, y), nothing outside the picture.
std::optional<PicturePixel> pixel_at(const Placement& placement, double x, double y);

// The whole-pixel step of the crisp 4:3 drawing: the picture scaled by these
// factors first, and that smoothed down (or up, below one picture) to `placement`.
struct Prescale {
  int x = 1, y = 1;
};
Prescale prescale_for(const Placement& placement);

}  // namespace ornavel
