// Where the picture goes in the window, for square pixels and for the old
// screen's 4:3, and which pixel is under a point: the pointer's title and the
// drawing use the same numbers.
#include "platform/sdl/sdl_placement.hpp"

#include <gtest/gtest.h>

namespace ornavel {
namespace {

TEST(Placement, WholeFactorsCentredOrShrunkToFit) {
  struct Case {
    int w, h;
    PictureShape shape;
    Placement expected;
  };
  const Case cases[] = {
      {960, 600, PictureShape::kSquarePixels, {0, 0, 960, 600}},
      {700, 450, PictureShape::kSquarePixels, {30, 25, 640, 400}},
      {1000, 500, PictureShape::kSquarePixels, {180, 50, 640, 400}},
      {320, 200, PictureShape::kSquarePixels, {0, 0, 320, 200}},
      {200, 100, PictureShape::kSquarePixels, {20, 0, 160, 100}},
      {960, 720, PictureShape::kFourThree, {0, 0, 960, 720}},
      {960, 600, PictureShape::kFourThree, {160, 60, 640, 480}},
      {1920, 1080, PictureShape::kFourThree, {320, 60, 1280, 960}},
      {320, 240, PictureShape::kFourThree, {0, 0, 320, 240}},
      {320, 200, PictureShape::kFourThree, {27, 0, 266, 200}},
      {1, 1, PictureShape::kFourThree, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const Placement p = place_picture(c.w, c.h, c.shape);
    EXPECT_EQ(p, c.expected) << c.w << "x" << c.h << ": got " << p.x << "," << p.y << " " << p.w << "x" << p.h;
  }
}

TEST(Placement, ThePixelUnderAPoint) {
  const Placement square{0, 0, 960, 600};
  EXPECT_EQ(pixel_at(square, 0.5, 0.5), (PicturePixel{0, 0}));
  EXPECT_EQ(pixel_at(square, 216 * 3 + 2.9, 98 * 3 + 0.1), (PicturePixel{216, 98}));
  EXPECT_EQ(pixel_at(square, 959.5, 599.5), (PicturePixel{319, 199}));
  EXPECT_EQ(pixel_at(square, 960.0, 10), std::nullopt);
  EXPECT_EQ(pixel_at(square, -0.1, 10), std::nullopt);

  const Placement bars{30, 25, 640, 400};
  EXPECT_EQ(pixel_at(bars, 29.9, 100), std::nullopt);  // in the bar
  EXPECT_EQ(pixel_at(bars, 30.0, 25.0), (PicturePixel{0, 0}));
  EXPECT_EQ(pixel_at(bars, 30 + 639.9, 25 + 399.9), (PicturePixel{319, 199}));
  EXPECT_EQ(pixel_at(bars, 30 + 640.0, 100), std::nullopt);

  // 4:3 at 3x: each row 3.6 lines tall.
  const Placement tall{0, 0, 960, 720};
  EXPECT_EQ(pixel_at(tall, 1, 3.5), (PicturePixel{0, 0}));
  EXPECT_EQ(pixel_at(tall, 1, 3.7), (PicturePixel{0, 1}));
  EXPECT_EQ(pixel_at(tall, 1, 719.9), (PicturePixel{0, 199}));
}

TEST(Placement, TheCrispStepScalesByWholeFactorsUpToTheSizeDrawn) {
  const struct {
    Placement p;
    int x, y;
  } cases[] = {
      {{0, 0, 960, 720}, 3, 4},   // 960 x 800, smoothed to 960 x 720
      {{0, 0, 320, 240}, 1, 2},
      {{0, 0, 640, 480}, 2, 3},
      {{0, 0, 266, 200}, 1, 1},   // below one picture: only the smooth step
  };
  for (const auto& c : cases) {
    const Prescale s = prescale_for(c.p);
    EXPECT_EQ(s.x, c.x) << c.p.w << "x" << c.p.h;
    EXPECT_EQ(s.y, c.y) << c.p.w << "x" << c.p.h;
  }
}

}  // namespace
}  // namespace ornavel
