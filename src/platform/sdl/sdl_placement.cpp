#include "platform/sdl/sdl_placement.hpp"

#include <algorithm>
#include <cmath>

namespace ornavel {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

}  // namespace

Placement place_picture(int output_w, int output_h, PictureShape shape) {
  const int shape_h = shape == PictureShape::kFourThree ? 240 : kHeight;
  Placement p;
  if (output_w >= kWidth && output_h >= shape_h) {
    const int factor = std::min(output_w / kWidth, output_h / shape_h);
    p.w = kWidth * factor;
    p.h = shape_h * factor;
  } else {
    // Keeps the shape: the side that fits worse decides.
    const double scale = std::min(static_cast<double>(output_w) / kWidth, static_cast<double>(output_h) / shape_h);
    p.w = std::max(1, static_cast<int>(std::floor(kWidth * scale)));
    p.h = std::max(1, static_cast<int>(std::floor(shape_h * scale)));
  }
  p.x = std::max(0, (output_w - p.w) / 2);
  p.y = std::max(0, (output_h - p.h) / 2);
  return p;
}

std::optional<PicturePixel> pixel_at(const Placement& p, double x, double y) {
  if (p.w <= 0 || p.h <= 0) return std::nullopt;
  const double px = std::floor((x - p.x) * kWidth / p.w);
  const double py = std::floor((y - p.y) * kHeight / p.h);
  if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) return std::nullopt;
  return PicturePixel{static_cast<int>(px), static_cast<int>(py)};
}

Prescale prescale_for(const Placement& p) {
  // Whole factors up to the size drawn, rounded up, so the smooth step only
  // ever blends neighbours at a row's or column's edge.
  return {std::max(1, (p.w + kWidth - 1) / kWidth), std::max(1, (p.h + kHeight - 1) / kHeight)};
}

}  // namespace ornavel
