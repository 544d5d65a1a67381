#pragma once
// Bytes from a standard input that is not a terminal, read as keys.
#include <cstdint>
#include <optional>

#include "devices/keys.hpp"

namespace ornavel {

class StdinKeyDecoder {
 public:
  // The key that `byte` stands for, or nothing when the byte only completes an
  // earlier key (the line feed of a CR LF pair).
  std::optional<KeyEvent> feed(std::uint8_t byte);

 private:
  bool after_carriage_return_ = false;
};

}  // namespace ornavel
