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
  // Saves the frame at the screen's size (scale 1) under a name no file has:
  // `name` (which ends in ".png"), else the same with "-2", "-3" ... before
  // the ".png", in the current directory, or in the user's pictures directory
  // when the current one cannot be written to. The path written (`name`
  // itself in the current directory), or empty with `failure` saying why.
  virtual std::string save_new(const std::string& name, const FrameView& frame, std::string& failure) = 0;
  // The same for bytes already encoded (the explorer's view as shown), named
  // and placed the same way.
  virtual std::string save_new_file(const std::string& name, std::span<const std::uint8_t> bytes,
                                    std::string& failure) = 0;
};

}  // namespace ornavel
