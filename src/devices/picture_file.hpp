#pragma once
// The picture written to a file: what the export and the screenshot key use.
#include <cstdint>
#include <span>
#include <string>

#include "devices/frame.hpp"

namespace ornavel {

class PictureFiles {
 public:
  // What happens to a file that is already at the path.
  enum class Existing { kReplace, kKeep };

  virtual ~PictureFiles() = default;
  // Writes the frame as a PNG file at `path`, each pixel as a `scale` x `scale`
  // block (1..8): whole or not at all. With kReplace an existing file is
  // replaced as one step; with kKeep it stays and the write fails. False, with
  // `failure` saying why in a few words (without the path), when no file was written.
  virtual bool write_png(const std::string& path, const FrameView& frame, int scale, Existing existing,
                         std::string& failure) = 0;
  // Writes `bytes` as they are (a figure already encoded) at `path`, the same
  // way: whole or not at all, an existing file replaced or kept as asked.
  virtual bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, Existing existing,
                          std::string& failure) = 0;
};

// The 8-bit colour of a 6-bit level: the full range, 63 becomes 255.
constexpr std::uint8_t eight_bit_level(std::uint8_t level) {
  level &= 0x3F;
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

}  // namespace ornavel
