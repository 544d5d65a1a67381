#include "chart/byte_source.hpp"

#include <algorithm>

namespace ornavel {
namespace {

// Room after the buffered bytes: the 0x1A mark and what may be read after it.
constexpr std::size_t kTail = kReadableAfterEnd;

}  // namespace

ByteSource::ByteSource(InputFile& file, std::size_t buffer_size)
    : file_(file),
      capacity_(std::max<std::size_t>(buffer_size, 1)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ + kTail)),
      pos_(buffer_.get()),
      end_(buffer_.get()) {
  // Only what may be read before the first fill needs a value: the bytes
  // after the mark (refill() sets them after every fill).
  std::fill_n(buffer_.get(), kTail, 0);
  buffer_[0] = kEndOfTableByte;
}

// The byte at pos_ is 0x1A: a real one ends the table; the mark after the
// buffered bytes means more must be read.
int ByteSource::get_at_stop() {
  for (;;) {
    if (pos_ != end_) {
      meet_end();
      return kEnd;
    }
    if (!refill()) return kEnd;
    const std::uint8_t b = *pos_;
    if (b != kEndOfTableByte) {
      ++pos_;
      return b;
    }
  }
}

bool ByteSource::refill() {
  // Once the end has been met it stays met, even if the file grows later.
  if (ended_) return false;
  // Empty first, so that a read that raises an error leaves a valid state.
  std::uint8_t* start = buffer_.get();
  before_buffer_ += static_cast<std::uint64_t>(end_ - start);
  pos_ = end_ = start;
  start[0] = kEndOfTableByte;
  const std::size_t n = std::min(file_.read(start, capacity_), capacity_);
  end_ = start + n;
  start[n] = kEndOfTableByte;
  std::fill_n(start + n + 1, kTail - 1, 0);  // read past the mark, never used: defined all the same
  if (n == 0) ended_ = true;
  return n > 0;
}

// From here on every read meets the end; the 0x1A at pos_ marks it.
void ByteSource::meet_end() {
  ended_ = true;
  end_ = pos_;
}

}  // namespace ornavel
