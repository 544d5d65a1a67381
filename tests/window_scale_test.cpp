/*
 * Checks how the window's whole-number scale factor is chosen and how the desktop settings behind
 * it are read. The factor tests hand resolution values straight to window_factor, first with ample
 * room and then with limited usable areas. The text tests cover the readers of the X resource
 * string and of the GDK values, where input that is refused gives an empty optional. An empty
 * optional in a resolution in turn stands for a source that said nothing, so a refused setting
 * need not be mistaken for a number.
 */
#include "platform/sdl/window_scale.hpp"

#include <gtest/gtest.h>

namespace ornavel {
namespace {

constexpr int kW = 320, kH = 200;

// The factor for each way a desktop tells its resolution, on a screen with
// room for any of them.
TEST(WindowFactor, ThePictureKeepsItsSizeInMillimetres) {
  // The braces fill the resolution by position: Xft.dpi, GDK_SCALE, GDK_DPI_SCALE, the screen's
  // own dpi. The expected factor is dpi / 32 to the nearest whole number, a half going down: 150 /
  // 32 = 4.69 gives 5, but 144 / 32 = 4.5 gives 4. GDK_SCALE counts in steps of 96 dpi and
  // displaces Xft.dpi, while GDK_DPI_SCALE multiplies what the others gave.
  const struct {
    const char* what;
    DisplayResolution resolution;
    int factor;
  } cases[] = {
      {"nothing said: 96 dpi", {}, 3},
      {"Xft.dpi 96", {96.0, {}, {}, {}}, 3},
      {"Xft.dpi 192", {192.0, {}, {}, {}}, 6},
      {"Xft.dpi 144: 4.5 rounds down", {144.0, {}, {}, {}}, 4},
      {"Xft.dpi 150", {150.0, {}, {}, {}}, 5},
      {"Xft.dpi 288", {288.0, {}, {}, {}}, 9},
      {"Xft.dpi 40: never below 1", {40.0, {}, {}, {}}, 1},
      {"GDK_SCALE 2 alone", {{}, 2, {}, {}}, 6},
      {"GDK_SCALE 2 over Xft.dpi 96", {96.0, 2, {}, {}}, 6},
      {"GDK_SCALE 1 over Xft.dpi 192", {192.0, 1, {}, {}}, 3},
      {"GDK_SCALE 2 and GDK_DPI_SCALE 0.5", {{}, 2, 0.5, {}}, 3},
      {"Xft.dpi 96 and GDK_DPI_SCALE 2", {96.0, {}, 2.0, {}}, 6},
      {"GDK_DPI_SCALE 1.5 alone", {{}, {}, 1.5, {}}, 4},
      {"the screen's 192 dpi", {{}, {}, {}, 192.0}, 6},
      {"Xft.dpi before the screen's", {96.0, {}, {}, 192.0}, 3},
      {"a screen's 600 dpi is no resolution screens have", {{}, {}, {}, 600.0}, 3},
      {"nor 30", {{}, {}, {}, 30.0}, 3},
  };
  for (const auto& c : cases) {
    // Room for 100000 / 320 = 312 times the width and 500 times the height, so the area cannot
    // hide a wrong factor.
    EXPECT_EQ(window_factor(c.resolution, std::nullopt, kW, kH, 100000, 100000), c.factor) << c.what;
  }
}

// The usable area bounds every choice, asked for or not, in both directions.
TEST(WindowFactor, NeverLargerThanTheUsableArea) {
  const DisplayResolution hidpi{192.0, {}, {}, {}};
  const struct {
    const char* what;
    DisplayResolution resolution;
    std::optional<int> asked;
    // The bound is the smaller of usable_w / 320 and usable_h / height, rounded down: 1920 x 1050
    // allows 6 across but 5 down, so 5.
    int height, usable_w, usable_h, factor;
  } cases[] = {
      {"3840 x 2160 at 192 dpi: 1920 x 1200", hidpi, {}, kH, 3840, 2160, 6},
      {"3840 x 2100 usable", hidpi, {}, kH, 3840, 2100, 6},
      {"1920 x 1050 usable at 192 dpi", hidpi, {}, kH, 1920, 1050, 5},
      {"exactly 1920 x 1200", hidpi, {}, kH, 1920, 1200, 6},
      {"one pixel short in width", hidpi, {}, kH, 1919, 1200, 5},
      {"1280 x 1024 at 96 dpi: as before", {}, {}, kH, 1280, 1024, 3},
      {"800 x 600 at 96 dpi", {}, {}, kH, 800, 600, 2},
      {"a tiny screen: still 1", {}, {}, kH, 200, 100, 1},
      {"4:3 rows, 240 tall", hidpi, {}, 240, 3840, 1400, 5},
      {"--scale 2 on a 192 dpi screen", hidpi, 2, kH, 3840, 2160, 2},
      {"--scale 8 where it fits", {}, 8, kH, 3840, 2160, 8},
      {"--scale 8 where it does not", {}, 8, kH, 1920, 1080, 5},
      {"an unknown area bounds nothing", hidpi, {}, kH, 0, 0, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_factor(c.resolution, c.asked, kW, c.height, c.usable_w, c.usable_h), c.factor) << c.what;
  }
}

// The name must match from the start of its line and the whole value must be a positive number; a
// later entry replaces an earlier one.
TEST(XftDpiOf, ReadsTheResourceAndNothingLikeIt) {
  const struct {
    const char* what;
    const char* resources;
    std::optional<double> dpi;
  } cases[] = {
      {"as xrdb leaves it", "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192.0},
      {"a fraction", "Xft.dpi:\t144.5\n", 144.5},
      {"the last line without its end", "*background:\tblack\nXft.dpi: 120", 120.0},
      {"the last of two", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},
      {"none", "Xft.antialias:\t1\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"another name that ends alike", "MyXft.dpi:\t192\n", std::nullopt},
      {"a longer name", "Xft.dpiX:\t192\n", std::nullopt},
      {"not a number", "Xft.dpi:\tbig\n", std::nullopt},
      {"a number and more", "Xft.dpi:\t192 dpi\n", std::nullopt},
      {"zero", "Xft.dpi:\t0\n", std::nullopt},
      {"negative", "Xft.dpi:\t-96\n", std::nullopt},
      {"no value", "Xft.dpi:\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(xft_dpi_of(c.resources), c.dpi) << c.what;
}

TEST(GdkScaleOf, WholeNumbersInRangeOnly) {
  EXPECT_EQ(gdk_scale_of(nullptr), std::nullopt);
  EXPECT_EQ(gdk_scale_of("2"), 2);
  EXPECT_EQ(gdk_scale_of("1"), 1);
  EXPECT_EQ(gdk_scale_of("16"), 16);
  // "2x" and "1.5" begin with a valid digit, so a reader that stops at the first bad character
  // would fail here.
  for (const char* bad : {"", "0", "17", "1.5", "-2", "two", "2x"}) EXPECT_EQ(gdk_scale_of(bad), std::nullopt) << bad;
  EXPECT_EQ(gdk_dpi_scale_of(nullptr), std::nullopt);
  EXPECT_EQ(gdk_dpi_scale_of("1.5"), 1.5);
  EXPECT_EQ(gdk_dpi_scale_of("0.75"), 0.75);
  // NaN compares false with both limits, so it passes a check that only rejects values below or
  // above them.
  for (const char* bad : {"", "0", "-1", "17", "nan", "inf", "1,5"}) EXPECT_EQ(gdk_dpi_scale_of(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace ornavel
