#pragma once
// The picture as a PNG file, encoded by libpng, and any file's bytes, written
// whole or not at all: into an unnamed file in the target's directory (O_TMPFILE), synced,
// then linked into place, so that the process killed at any moment leaves no
// other file behind. Where the file system has no unnamed files, a named
// temporary file beside the target takes its place, removed on every failure
// and by any signal that ends the process. The file system calls go through a
// small seam so tests can make any of them fail.
#include <sys/types.h>

#include <cstdint>
#include <span>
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
  // Gives the unnamed file `fd` the name `to` (EEXIST when it is taken).
  int (*link_unnamed)(int fd, const char* to);
  // Gives the unnamed file `fd` the name `to` in place of the file there:
  // linked as `temporary`, then renamed over `to`, by a child process, so
  // that the program killed between the two steps leaves no `temporary`.
  int (*replace_with_unnamed)(int fd, const char* temporary, const char* to);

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
  std::string save_new(const std::string& name, const FrameView& frame, std::string& failure) override;
  std::string save_new_file(const std::string& name, std::span<const std::uint8_t> bytes,
                            std::string& failure) override;

 private:
  enum class Outcome { kWritten, kTaken, kNotWritable, kFailed };
  static Outcome cannot_create(int error, std::string& failure);
  Outcome put(const std::string& path, std::span<const std::uint8_t> bytes, Existing existing,
              std::string& failure);
  Outcome put_unnamed(int fd, const std::string& path, std::span<const std::uint8_t> bytes,
                      Existing existing, std::string& failure);
  Outcome put_named(const std::string& path, std::span<const std::uint8_t> bytes, Existing existing,
                    std::string& failure);

  const PictureFileCalls& calls_;
};

}  // namespace ornavel
