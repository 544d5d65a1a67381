/*
 * Turns what the desktop reports about its resolution into the whole number of screen pixels for
 * each picture pixel. The parsers give nothing for text they cannot accept, so chosen_dpi falls
 * through to its next source; window_factor then scales, rounds and caps the result. No state is
 * kept between calls.
 */
#include "platform/sdl/window_scale.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace ornavel {
namespace {

constexpr double kBaseDpi = 96.0;
constexpr int kBaseFactor = 3;

// A whole decimal number, or one with a fraction, and nothing else.
std::optional<double> number_of(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must reach the end of the text, so "96dpi" is refused; from_chars also reads "inf"
  // and "nan", which isfinite drops.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

double chosen_dpi(const DisplayResolution& r) {
  double dpi = kBaseDpi;
  if (r.gdk_scale) {
    dpi = kBaseDpi * *r.gdk_scale;
  } else if (r.xft_dpi) {
    dpi = *r.xft_dpi;
  } else if (r.display_dpi && *r.display_dpi >= 72.0 && *r.display_dpi <= 480.0) {
    dpi = *r.display_dpi;
  }
  if (r.gdk_dpi_scale) dpi *= *r.gdk_dpi_scale;
  return dpi;
}

int window_factor(const DisplayResolution& resolution, std::optional<int> asked, int width, int height,
                  int usable_w, int usable_h) {
  int factor = 0;
  if (asked) {
    factor = *asked;
  } else {
    const double exact = kBaseFactor * chosen_dpi(resolution) / kBaseDpi;
    // Taking a half off before ceil sends halves down: 144 dpi gives 4.5 and so 4, 150 dpi gives
    // 4.6875 and so 5. The bound of 64 comes before the cast, since converting a double too large
    // for int is undefined.
    factor = static_cast<int>(std::min(std::ceil(exact - 0.5), 64.0));
  }
  // An asked factor is lowered too: 320 x 200 at 4 is 1280 wide, so a usable 1200 x 800 brings it
  // to 3.
  if (usable_w > 0 && usable_h > 0) {
    while (factor > 1 && (width * factor > usable_w || height * factor > usable_h)) --factor;
  }
  return std::max(factor, 1);
}

std::optional<double> xft_dpi_of(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi:";
  std::optional<double> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    // Without a final newline, `end` is npos and substr takes the rest. A later Xft.dpi line that
    // is no number also clears an earlier good one.
    const std::string_view line = resources.substr(0, end);
    // The last one counts, as when the resource database reads the text.
    if (line.substr(0, kName.size()) == kName) found = number_of(line.substr(kName.size()));
    if (end == std::string_view::npos) break;
    resources.remove_prefix(end + 1);
  }
  if (found && !(*found > 0.0)) return std::nullopt;
  return found;
}

std::optional<int> gdk_scale_of(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::optional<double> number = number_of(value);
  if (!number || *number != std::floor(*number) || *number < 1 || *number > 16) return std::nullopt;
  return static_cast<int>(*number);
}

std::optional<double> gdk_dpi_scale_of(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::optional<double> number = number_of(value);
  if (!number || !(*number > 0.0) || *number > 16) return std::nullopt;
  return number;
}

}  // namespace ornavel
