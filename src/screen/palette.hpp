#pragma once
#include <array>

#include "devices/frame.hpp"

namespace ornavel {

// The standard default 256-colour palette loaded by entering the chart mode.
const std::array<Rgb6, 256>& default_palette();

}  // namespace ornavel
