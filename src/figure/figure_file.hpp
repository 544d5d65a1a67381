#pragma once
// The scene as the bytes of a PNG, SVG or PDF file, drawn by the same painter
// as the window: pixels for PNG, paths and glyph outlines for SVG and PDF
// (one pixel of the scene is one SVG pixel and one PDF point).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figure/painter.hpp"
#include "figure/scene.hpp"

namespace ornavel::figure {

enum class Format { kPng, kSvg, kPdf };

// By the name's suffix, in any letter case: .png, .svg, .pdf; none otherwise.
std::optional<Format> format_of(std::string_view name);

// The file's bytes; empty with `failure` saying why in a few words.
std::vector<std::uint8_t> encode(Format format, const Scene& scene, Painter& painter, std::string& failure);

}  // namespace ornavel::figure
