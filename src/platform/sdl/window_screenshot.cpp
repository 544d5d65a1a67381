#include "platform/sdl/window_screenshot.hpp"

#include <ctime>
#include <string_view>

namespace ornavel {

namespace {
constexpr std::string_view kDash = " \xe2\x80\x94 ";  // an em dash between spaces
}

std::string WindowScreenshot::save(const FrameView& frame) {
  if (pictures_ == nullptr || frame.pixels == nullptr) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char name[64];
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(name, sizeof name, "ornavel-%Y%m%d-%H%M%S.png", &local) == 0) {
    return {};
  }
  std::string failure;
  if (const std::string saved = pictures_->save_new(name, frame, failure); !saved.empty()) {
    return "Ornavel" + std::string(kDash) + "saved " + saved;
  }
  if (console_ != nullptr) console_->diagnostic(std::string("ornavel: ") + name + ": " + failure);
  return "Ornavel" + std::string(kDash) + "cannot save " + name + ": " + failure;
}

}  // namespace ornavel
