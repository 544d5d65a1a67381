#include "chart/record_names.hpp"

#include <algorithm>

#include "chart/shown_text.hpp"

namespace ornavel {
void RecordNames::store(std::size_t k, Bytes value) {
  std::array<char, kLength>& name = names[k];
  const std::size_t n = std::min(value.size(), kLength);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = value[i];
    name[i] = is_control_byte(b) ? '?' : static_cast<char>(b);
  }
  std::fill(name.begin() + static_cast<std::ptrdiff_t>(n), name.end(), '\0');
}

std::string_view RecordNames::name(std::size_t k) const {
  const std::array<char, kLength>& name = names[k];
  return {name.data(), static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin())};
}

std::string shown_name(std::string_view stored) { return valid_utf8(stored, RecordNames::kLength); }

}  // namespace ornavel
