#pragma once
// Devices for running the whole program without a window: a display that is
// always there and shows nothing, and a keyboard that looks at the picture
// when the exit prompt first waits and then ends the run as a closed window does.
#include <functional>

#include "devices/display.hpp"
#include "devices/keys.hpp"

namespace ornavel {

class HeadlessDisplay final : public Display {
 public:
  bool open() override { return open_ = true; }
  bool is_open() const override { return open_; }
  void present(const FrameView&) override {}
  void close() override { open_ = false; }

 private:
  bool open_ = false;
};

class PromptKeyboard final : public Keyboard {
 public:
  explicit PromptKeyboard(std::function<void()> at_prompt) : at_prompt_(std::move(at_prompt)) {}

  // The first wait is the exit prompt's: it calls `at_prompt`, then every wait quits.
  KeyEvent wait_key() override {
    if (!reached_) {
      reached_ = true;
      at_prompt_();
    }
    return KeyEvent::of(KeyKind::kQuit);
  }
  void flush() override {}
  void wait_any_key() override {}
  void bell() override {}

  bool reached_prompt() const { return reached_; }

 private:
  std::function<void()> at_prompt_;
  bool reached_ = false;
};

}  // namespace ornavel
