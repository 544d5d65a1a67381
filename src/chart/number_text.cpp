#include "chart/number_text.hpp"

#include <charconv>

namespace ornavel {

std::string shortest_text(float value) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  std::string text(digits, result.ptr);
  // "4.463e+09" as "4.463e9": the same number, as people write it.
  if (const std::size_t e = text.find('e'); e != std::string::npos) {
    std::size_t at = e + 1;
    if (at < text.size() && text[at] == '+') text.erase(at, 1);
    if (at < text.size() && text[at] == '-') ++at;
    while (at + 1 < text.size() && text[at] == '0') text.erase(at, 1);
  }
  return text;
}

}  // namespace ornavel
