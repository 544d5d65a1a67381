#pragma once
// A run of bytes from the data table or from a text, viewed in place.
#include <cstdint>
#include <span>
#include <string_view>

namespace ornavel {

using Bytes = std::span<const std::uint8_t>;

inline Bytes as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ornavel
