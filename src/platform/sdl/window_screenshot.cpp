#include "platform/sdl/window_screenshot.hpp"

#include <ctime>
#include <string_view>

namespace ornavel {

namespace {
constexpr std::string_view kDash = " \xe2\x80\x94 ";  // an em dash between spaces
}

// The name of the second it was taken; empty when the clock cannot say.
std::string WindowScreenshot::name_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char name[64];
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(name, sizeof name, "ornavel-%Y%m%d-%H%M%S.png", &local) == 0) {
    return {};
  }
  return name;
}

// `saved`: the path written (empty when nothing was); else `name` failed.
std::string WindowScreenshot::said(const std::string& name, const std::string& saved, const std::string& failure) {
  if (!saved.empty()) return "Ornavel" + std::string(kDash) + "saved " + saved;
  if (console_ != nullptr) console_->diagnostic(std::string("ornavel: ") + name + ": " + failure);
  return "Ornavel" + std::string(kDash) + "cannot save " + name + ": " + failure;
}

std::string WindowScreenshot::save(const FrameView& frame) {
  if (pictures_ == nullptr || frame.pixels == nullptr) return {};
  const std::string name = name_now();
  if (name.empty()) return {};
  std::string failure;
  return said(name, pictures_->save_new(name, frame, failure), failure);
}

std::string WindowScreenshot::save_encoded(std::span<const std::uint8_t> png, std::string failure) {
  if (pictures_ == nullptr) return {};
  const std::string name = name_now();
  if (name.empty()) return {};
  return said(name, png.empty() ? std::string() : pictures_->save_new_file(name, png, failure), failure);
}

}  // namespace ornavel
