#pragma once
// The data table as a stream of bytes: buffered reads from an InputFile, one
// byte of put-back, and an end that is sticky. A byte 0x1A ends the table just
// like the end of the file; neither it nor anything after it is ever returned.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/files.hpp"

namespace ornavel {

inline constexpr std::uint8_t kEndOfTableByte = 0x1A;

// A small set of bytes that a scan stops at; 0x1A is always one of them.
template <std::size_t N>
struct StopBytes {
  std::array<std::uint8_t, N + 1> bytes;
  constexpr explicit StopBytes(const std::array<std::uint8_t, N>& wanted) : bytes{} {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = wanted[i];
    bytes[N] = kEndOfTableByte;
  }
};

// First byte in [p, end) that is one of `stops`, or `end`.
const std::uint8_t* find_stop(const std::uint8_t* p, const std::uint8_t* end, const StopBytes<1>& stops);
const std::uint8_t* find_stop(const std::uint8_t* p, const std::uint8_t* end, const StopBytes<3>& stops);
const std::uint8_t* find_stop(const std::uint8_t* p, const std::uint8_t* end, const StopBytes<4>& stops);

class ByteSource {
 public:
  static constexpr int kEnd = -1;
  static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

  explicit ByteSource(InputFile& file, std::size_t buffer_size = kDefaultBufferSize);

  // The next byte (0..255), or kEnd at the end of the table.
  int get() {
    if (pos_ == end_ && !refill()) return kEnd;
    const std::uint8_t b = *pos_;
    if (b == kEndOfTableByte) {
      meet_end();
      return kEnd;
    }
    ++pos_;
    return b;
  }

  // Puts back the byte that the last get() returned (not kEnd).
  void unget() { --pos_; }

  // Passes over bytes up to the first one of `stops` (or the end), which the
  // next get() returns.
  template <std::size_t N>
  void skip_to(const StopBytes<N>& stops) {
    for (;;) {
      pos_ = find_stop(pos_, end_, stops);
      if (pos_ != end_ || !refill()) return;
    }
  }

 private:
  bool refill();
  void meet_end() {
    ended_ = true;
    end_ = pos_;
  }

  InputFile& file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool ended_ = false;
};

}  // namespace ornavel
