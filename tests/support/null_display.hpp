#pragma once
// A display that is always there and shows nothing: the in-memory screen alone.
#include "devices/display.hpp"

namespace ornavel::testing {

class NullDisplay final : public Display {
 public:
  explicit NullDisplay(bool available = true) : available_(available) {}
  bool open() override { return open_ = available_; }
  bool is_open() const override { return open_; }
  void present(const FrameView&) override { ++presents_; }
  void close() override { open_ = false; }
  int presents() const { return presents_; }

 private:
  bool available_;
  bool open_ = false;
  int presents_ = 0;
};

}  // namespace ornavel::testing
