#pragma once
// Reading the data table: open by name in the current directory, then read
// forward. Failures raise the program's numbered errors (runctl/error.hpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ornavel {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `capacity` bytes into `buffer`; 0 means the end of the file.
  // Raises 70 (Permission denied) or 75 (Path/File access error) on failure.
  virtual std::size_t read(std::uint8_t* buffer, std::size_t capacity) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `name` in the current directory for reading. When no file of exactly
  // that name exists, the one entry whose name matches it without regard to
  // letter case (the byte-wise smallest of several) is opened instead.
  // Raises 53, 67, 70, 75 or 76 when it cannot be opened.
  virtual std::unique_ptr<InputFile> open_for_reading(std::string_view name) = 0;
  // Opens exactly `path` (relative to the current directory or absolute) for
  // reading: no search by letter case. Raises 53 when there is no such file,
  // 76 when a directory on the way to it does not exist, and 67, 70 or 75 as above.
  virtual std::unique_ptr<InputFile> open_path_for_reading(std::string_view path) = 0;
  // Closes every file this file system opened that is still open.
  virtual void close_all() = 0;
  // The full path of the current directory, for messages about a table that
  // is not there; empty when it cannot be told (the directory was removed).
  virtual std::string current_directory() const = 0;
};

}  // namespace ornavel
