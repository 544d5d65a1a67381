#pragma once
// Stored values written back as text, for messages.
#include <string>

namespace ornavel {

// The shortest decimal text that the number rules read back as the same
// 32-bit float: "4.463e9", "609.8", "0", "-1.5e-7".
std::string shortest_text(float value);

}  // namespace ornavel
