#pragma once
// The picture as a PNG file, encoded by libpng, and any file's bytes, written
// whole or not at all: into a new temporary file in the target's directory, synced, then
// renamed into place. The file system calls go through a small seam so tests
// can make any of them fail.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/picture_file.hpp"

namespace ornavel {

struct PictureFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  // Renames only when nothing is at `to` (EEXIST otherwise).
  int (*rename_keeping)(const char* from, const char* to);
  int (*unlink)(const char* path);

  static const PictureFileCalls& real();
};

// The frame, each pixel as a scale x scale block, as the bytes of a PNG file
// (8-bit colour-mapped, the frame's palette in 8-bit levels). Empty with
// `failure` set when libpng refuses.
std::vector<std::uint8_t> encode_png(const FrameView& frame, int scale, std::string& failure);

class PngPictureFiles final : public PictureFiles {
 public:
  explicit PngPictureFiles(const PictureFileCalls& calls = PictureFileCalls::real()) : calls_(calls) {}

  bool write_png(const std::string& path, const FrameView& frame, int scale, Existing existing,
                 std::string& failure) override;
  bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, Existing existing,
                  std::string& failure) override;

 private:
  const PictureFileCalls& calls_;
};

}  // namespace ornavel
