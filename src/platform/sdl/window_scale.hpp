#pragma once
// How many screen pixels the window gives each picture pixel: about the
// physical size the picture has at three times on a 96 dpi screen (960 x 600,
// a little over 25 cm wide), whatever the screen's resolution, and never
// more than the desktop's usable area holds. Plain logic with no SDL or X,
// checked without a window; the window gathers what it reads.
#include <optional>
#include <string_view>

namespace ornavel {

// What the desktop says about its resolution, each when it says it.
struct DisplayResolution {
  std::optional<double> xft_dpi;        // the X resource Xft.dpi
  std::optional<int> gdk_scale;         // GDK_SCALE: the desktop's whole-number scale
  std::optional<double> gdk_dpi_scale;  // GDK_DPI_SCALE: a factor on top of it
  std::optional<double> display_dpi;    // what SDL says of the screen (from its size in millimetres)
};

// The dots per inch the picture is sized for: GDK_SCALE, when set, as 96
// times it; else Xft.dpi; else the screen's own when it is a resolution
// screens have (72 to 480); else 96. GDK_DPI_SCALE multiplies any of them.
double chosen_dpi(const DisplayResolution& resolution);

// The whole-number factor: `asked` (the user's --scale) when given, else the
// nearest to three times chosen_dpi / 96 (a half rounds down); then lowered
// until a picture of `width` x `height` fits `usable_w` x `usable_h`, when
// those are known (greater than 0); never below 1.
int window_factor(const DisplayResolution& resolution, std::optional<int> asked, int width, int height,
                  int usable_w, int usable_h);

// The value of Xft.dpi in X resources as the server holds them (the
// RESOURCE_MANAGER text: lines of "name:\tvalue"), when it is a positive number.
std::optional<double> xft_dpi_of(std::string_view resources);

// GDK_SCALE's and GDK_DPI_SCALE's values, when they are numbers in range
// (a whole 1 to 16; a number above 0 up to 16).
std::optional<int> gdk_scale_of(const char* value);
std::optional<double> gdk_dpi_scale_of(const char* value);

}  // namespace ornavel
