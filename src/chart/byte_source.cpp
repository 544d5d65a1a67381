#include "chart/byte_source.hpp"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ornavel {
namespace {

// Room after the buffered bytes: the 0x1A mark and what may be read after it.
constexpr std::size_t kTail = kReadableAfterEnd;

}  // namespace

std::uint64_t count_line_ends(const std::uint8_t* begin, const std::uint8_t* end, bool cr_before) {
  std::uint64_t count = 0;
  const std::uint8_t* p = begin;
  // The first byte by itself: the one before it is known only as `cr_before`.
  if (p < end) {
    if (*p == '\r' || (*p == '\n' && !cr_before)) ++count;
    ++p;
  }
#if defined(__SSE2__)
  // Sixteen bytes at a time, each compared with CR and, for a LF, the byte
  // before it too (read one byte back). A byte is a CR or a LF, never both, so
  // each lane of the counts grows by at most one a step: 255 steps fit in a
  // byte before the lanes are summed.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const std::ptrdiff_t steps = std::min<std::ptrdiff_t>((end - p) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (std::ptrdiff_t i = 0; i < steps; ++i, p += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      const __m128i crs = _mm_cmpeq_epi8(block, cr);
      const __m128i lone_lfs = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(block, lf));
      lanes = _mm_sub_epi8(lanes, _mm_or_si128(crs, lone_lfs));  // a match is -1
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\r' || (*p == '\n' && p[-1] != '\r')) ++count;
  }
  return count;
}

ByteSource::ByteSource(InputFile& file, std::size_t buffer_size)
    : file_(file),
      capacity_(std::max<std::size_t>(buffer_size, 1)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ + kTail)),
      pos_(buffer_.get()),
      end_(buffer_.get()),
      buffer_start_{buffer_.get()},
      counted_{buffer_start_} {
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
  count_lines_of_buffer();
  // Empty first, so that a read that raises an error leaves a valid state.
  std::uint8_t* start = buffer_.get();
  before_buffer_ += static_cast<std::uint64_t>(end_ - start);
  buffer_start_ = counted_;
  buffer_start_.at = start;
  counted_ = buffer_start_;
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

namespace ornavel {

void ByteSource::count_lines_of_buffer() {
  // The marks in the buffer, in the order of their places, so that the
  // count goes through the bytes once.
  std::array<std::size_t, kMarks> order{};
  std::size_t n = 0;
  for (std::size_t slot = 0; slot < kMarks; ++slot) {
    if (marks_[slot].buffered()) order[n++] = slot;
  }
  for (std::size_t i = 1; i < n; ++i) {  // a handful: insertion sort
    for (std::size_t j = i; j > 0 && marks_[order[j]].at() < marks_[order[j - 1]].at(); --j) {
      std::swap(order[j], order[j - 1]);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    Mark& mark = marks_[order[i]];
    const TablePosition at = position_of(mark.at());
    mark = {at.line, at.column};
  }
  position_of(end_);
}

TablePosition ByteSource::position_of(const std::uint8_t* at) const {
  if (at < counted_.at) counted_ = buffer_start_;
  LineCount& c = counted_;
  c.line_ends += count_line_ends(c.at, at, c.cr_before);
  // The line begins after the last CR or LF before `at` (after a CR LF, after
  // its LF).
  for (const std::uint8_t* p = at; p > c.at; --p) {
    if (p[-1] == '\r' || p[-1] == '\n') {
      c.line_start = before_buffer_ + static_cast<std::uint64_t>(p - buffer_.get());
      break;
    }
  }
  if (at > c.at) c.cr_before = at[-1] == '\r';
  c.at = at;
  const std::uint64_t offset = before_buffer_ + static_cast<std::uint64_t>(at - buffer_.get());
  return {1 + c.line_ends, offset - c.line_start + 1};
}

}  // namespace ornavel
