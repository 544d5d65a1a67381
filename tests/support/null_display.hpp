#pragma once
// A display that is always there and shows nothing: the in-memory screen alone.
#include <string>
#include <string_view>
#include <vector>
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
  void tell_reason(std::string_view line) override { reasons.emplace_back(line); }
  int presents() const { return presents_; }

  std::vector<std::string> reasons;  // every line told, in order

 private:
  bool available_;
  std::string failure_;
  bool open_ = false;
  int presents_ = 0;
};

}  // namespace ornavel::testing
