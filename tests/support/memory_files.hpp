#pragma once
// Files held in memory, for tests and benchmarks. A file's bytes may be given
// as pieces that repeat (a large table without the memory for it); reads can
// hand them out in chunks of a fixed or random size, and a read or an open can
// be made to fail with a chosen error number.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/files.hpp"
#include "runctl/error.hpp"

namespace ornavel {

class MemoryInputFile final : public InputFile {
 public:
  // `bytes`, written `repeat` times in a row.
  struct Piece {
    std::string bytes;
    std::uint64_t repeat = 1;
  };

  MemoryInputFile() = default;
  explicit MemoryInputFile(std::string bytes) { append(std::move(bytes)); }
  explicit MemoryInputFile(std::vector<Piece> pieces) {
    for (Piece& piece : pieces) append(std::move(piece.bytes), piece.repeat);
  }

  // Adds bytes at the end (also after the end has been read: a growing file).
  MemoryInputFile& append(std::string bytes, std::uint64_t repeat = 1) {
    if (bytes.empty() || repeat == 0) return *this;
    // A short piece repeated many times is widened first, so that reads copy
    // large blocks.
    const std::uint64_t widen = std::min<std::uint64_t>(repeat, std::max<std::size_t>(1, 4096 / bytes.size()));
    if (widen > 1) {
      std::string wide;
      for (std::uint64_t i = 0; i < widen; ++i) wide += bytes;
      add_piece(std::move(wide), repeat / widen);
      repeat %= widen;
    }
    add_piece(std::move(bytes), repeat);
    return *this;
  }

  // Every read returns at most `size` bytes (0: as many as asked for).
  MemoryInputFile& chunks_of(std::size_t size) {
    chunk_ = size;
    random_max_ = 0;
    return *this;
  }
  // Every read returns between 1 and `max_size` bytes, chosen by `seed`.
  MemoryInputFile& random_chunks(std::uint64_t seed, std::size_t max_size) {
    random_state_ = seed * 2 + 1;
    random_max_ = std::max<std::size_t>(max_size, 1);
    return *this;
  }
  // The read that would deliver the byte at `offset` raises `number` instead;
  // the bytes before it are delivered.
  MemoryInputFile& fail_at(std::uint64_t offset, ErrorNumber number) {
    fail_offset_ = offset;
    fail_number_ = number;
    return *this;
  }
  // Reads after close() raise 75, as reads on a closed handle fail.
  void close() { closed_ = true; }

  std::uint64_t size() const { return size_; }
  std::uint64_t position() const { return position_; }
  std::size_t read_calls() const { return read_calls_; }

  std::size_t read(std::uint8_t* buffer, std::size_t capacity) override {
    ++read_calls_;
    if (closed_) raise_error(err::kPathFileAccess);
    if (fail_offset_ && position_ >= *fail_offset_ && position_ < size_) raise_error(fail_number_);
    std::uint64_t n = std::min<std::uint64_t>(capacity, size_ - position_);
    if (random_max_ > 0) {
      n = std::min<std::uint64_t>(n, 1 + next_random() % random_max_);
    } else if (chunk_ > 0) {
      n = std::min<std::uint64_t>(n, chunk_);
    }
    if (fail_offset_ && position_ < *fail_offset_) n = std::min<std::uint64_t>(n, *fail_offset_ - position_);
    copy_out(buffer, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }

 private:
  void add_piece(std::string bytes, std::uint64_t repeat) {
    if (repeat == 0) return;
    size_ += bytes.size() * repeat;
    pieces_.push_back({std::move(bytes), repeat});
  }

  // Copies n bytes from the current position, piece by piece.
  void copy_out(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      const Piece& piece = pieces_[piece_];
      const std::uint64_t piece_size = piece.bytes.size() * piece.repeat;
      if (piece_offset_ == piece_size) {
        ++piece_;
        piece_offset_ = 0;
        continue;
      }
      const std::size_t length = piece.bytes.size();
      const std::size_t at = static_cast<std::size_t>(piece_offset_ % length);
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>({n, length - at, piece_size - piece_offset_}));
      std::memcpy(out, piece.bytes.data() + at, take);
      out += take;
      n -= take;
      piece_offset_ += take;
      position_ += take;
    }
  }

  std::uint64_t next_random() {  // xorshift64*: the same chunks everywhere
    random_state_ ^= random_state_ >> 12;
    random_state_ ^= random_state_ << 25;
    random_state_ ^= random_state_ >> 27;
    return random_state_ * 0x2545F4914F6CDD1DULL;
  }

  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::size_t piece_ = 0;
  std::uint64_t piece_offset_ = 0;
  std::size_t chunk_ = 0;
  std::size_t random_max_ = 0;
  std::uint64_t random_state_ = 1;
  std::optional<std::uint64_t> fail_offset_;
  ErrorNumber fail_number_ = 0;
  std::size_t read_calls_ = 0;
  bool closed_ = false;
};

// A directory of in-memory files. Names match exactly first, then without
// regard to ASCII letter case (the byte-wise smallest of several).
class MemoryFileSystem final : public FileSystem {
 public:
  // Each open of `name` serves a fresh copy of `file` (its chunking included).
  MemoryFileSystem& add(std::string name, MemoryInputFile file) {
    files_.insert_or_assign(std::move(name), std::move(file));
    return *this;
  }
  MemoryFileSystem& add(std::string name, std::string bytes) {
    return add(std::move(name), MemoryInputFile(std::move(bytes)));
  }
  // Opening `name` raises `number` (53, 67, 70, 75, 76 ...).
  MemoryFileSystem& fail_open(std::string name, ErrorNumber number) {
    open_failures_.insert_or_assign(std::move(name), number);
    return *this;
  }

  std::unique_ptr<InputFile> open_for_reading(std::string_view name) override {
    if (auto failure = open_failures_.find(std::string(name)); failure != open_failures_.end()) {
      raise_error(failure->second);
    }
    auto found = files_.find(std::string(name));
    if (found == files_.end()) {
      found = std::find_if(files_.begin(), files_.end(),
                           [&](const auto& entry) { return same_ignoring_case(entry.first, name); });
    }
    if (found == files_.end()) raise_error(err::kFileNotFound);
    return open_entry(found->second);
  }

  // Only the exact name: no search by letter case.
  std::unique_ptr<InputFile> open_path_for_reading(std::string_view path) override {
    if (auto failure = open_failures_.find(std::string(path)); failure != open_failures_.end()) {
      raise_error(failure->second);
    }
    auto found = files_.find(std::string(path));
    if (found == files_.end()) raise_error(err::kFileNotFound);
    return open_entry(found->second);
  }

  void close_all() override {
    for (auto& weak : open_) {
      if (auto file = weak.lock()) file->close();
    }
    open_.clear();
    ++close_all_calls_;
  }

  std::string current_directory() const override { return current_directory_; }
  // What current_directory() answers ("" as when it cannot be told).
  MemoryFileSystem& in_directory(std::string path) {
    current_directory_ = std::move(path);
    return *this;
  }

  int opens() const { return opens_; }
  int close_all_calls() const { return close_all_calls_; }

 private:
  // The opened file, shared so that close_all() can reach it.
  class Handle final : public InputFile {
   public:
    explicit Handle(std::shared_ptr<MemoryInputFile> file) : file_(std::move(file)) {}
    std::size_t read(std::uint8_t* buffer, std::size_t capacity) override {
      return file_->read(buffer, capacity);
    }

   private:
    std::shared_ptr<MemoryInputFile> file_;
  };

  std::unique_ptr<InputFile> open_entry(const MemoryInputFile& entry) {
    auto file = std::make_shared<MemoryInputFile>(entry);
    open_.push_back(file);
    ++opens_;
    return std::make_unique<Handle>(std::move(file));
  }

  static bool same_ignoring_case(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
  }

  std::map<std::string, MemoryInputFile> files_;  // ordered: the smallest match first
  std::map<std::string, ErrorNumber> open_failures_;
  std::vector<std::weak_ptr<MemoryInputFile>> open_;
  std::string current_directory_ = "/home/ana";
  int opens_ = 0;
  int close_all_calls_ = 0;
};

}  // namespace ornavel
