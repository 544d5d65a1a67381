#pragma once
// The chemical elements by proton number: symbol and English name, 1 to 118,
// with the free neutron as number 0 ("n", "neutron").
#include <optional>
#include <string_view>

namespace ornavel::explorer {

inline constexpr int kLastElement = 118;

struct Element {
  int z;
  std::string_view symbol;  // "U"
  std::string_view name;    // "uranium"
};

// Z 0..118; none outside.
std::optional<Element> element(int z);
// The element a symbol or an English name stands for, without regard to
// letter case ("u", "U", "Uranium"; also the spellings "aluminum", "cesium",
// "sulphur"); none for anything else.
std::optional<Element> find_element(std::string_view symbol_or_name);

}  // namespace ornavel::explorer
