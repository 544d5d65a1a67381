#pragma once
// A display that is always there and shows nothing: the in-memory screen alone.
#include <string>
#include <utility>

#include "devices/display.hpp"

namespace ornavel::testing {

class NullDisplay final : public Display {
 public:
  explicit NullDisplay(bool available = true, std::string failure = {})
      : available_(available), failure_(std::move(failure)) {}
  bool open() override { return open_ = available_; }
  std::string failure() const override { return available_ ? std::string() : failure_; }
  bool is_open() const override { return open_; }
  void present(const FrameView&) override { ++presents_; }
  void close() override { open_ = false; }
  int presents() const { return presents_; }

 private:
  bool available_;
  std::string failure_;
  bool open_ = false;
  int presents_ = 0;
};

}  // namespace ornavel::testing
