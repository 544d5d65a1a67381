#pragma once
// The data table as a stream of bytes: buffered reads from an InputFile, one
// byte of put-back, and an end that is sticky. A byte 0x1A ends the table just
// like the end of the file; neither it nor anything after it is ever returned.
//
// For messages it also tells the line of a few marked places, as an editor
// counts lines: a line ends at LF, at CR LF and at a CR alone. The reading
// never depends on it.
//
// The buffered bytes are always followed by a 0x1A byte of our own, so that a
// scan for any set of bytes that includes 0x1A needs no bounds check: it stops
// at a real 0x1A or at the end of the buffered bytes, and the get() after it
// tells which (the end of the table, or more bytes read).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chart/bytes.hpp"
#include "devices/files.hpp"

namespace ornavel {

inline constexpr std::uint8_t kEndOfTableByte = 0x1A;

// How many bytes after the end of the buffered bytes may be read: the 0x1A
// mark and the rest of the 16-byte block a scan that meets it has loaded.
// Their values beyond the mark mean nothing.
inline constexpr std::size_t kReadableAfterEnd = 16;

// A small set of bytes that a scan stops at; 0x1A is always one of them.
template <std::size_t N>
struct StopBytes {
  std::array<std::uint8_t, N + 1> bytes;
  constexpr explicit StopBytes(const std::array<std::uint8_t, N>& wanted) : bytes{} {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = wanted[i];
    bytes[N] = kEndOfTableByte;
  }
};

// The first byte at or after `p` that is one of `stops`. There must be one
// (the 0x1A after the buffered bytes), and up to 15 readable bytes after it.
template <std::size_t N>
inline const std::uint8_t* find_stop(const std::uint8_t* p, const StopBytes<N>& stops) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: compare with every stop byte, one mask for all.
  __m128i wanted[N + 1];
  for (std::size_t i = 0; i <= N; ++i) wanted[i] = _mm_set1_epi8(static_cast<char>(stops.bytes[i]));
  for (;; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_cmpeq_epi8(block, wanted[0]);
    for (std::size_t i = 1; i <= N; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[i]));
    if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#else
  for (;; ++p) {
    for (std::uint8_t s : stops.bytes) {
      if (*p == s) return p;
    }
  }
#endif
}

// Line ends in [begin, end): each CR, and each LF that does not directly
// follow a CR (`cr_before`: the byte before `begin` was a CR).
std::uint64_t count_line_ends(const std::uint8_t* begin, const std::uint8_t* end, bool cr_before);

class ByteSource {
 public:
  static constexpr int kEnd = -1;
  // How many places can be marked at once.
  static constexpr std::size_t kMarks = 8;
  // What a pipe hands out at once, and small enough to stay in the cache:
  // the whole table passes through it, so fresh memory would cost more than
  // the reads it saves.
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  explicit ByteSource(InputFile& file, std::size_t buffer_size = kDefaultBufferSize);

  // The next byte (0..255), or kEnd at the end of the table.
  int get() {
    const std::uint8_t b = *pos_;
    if (b != kEndOfTableByte) [[likely]] {
      ++pos_;
      return b;
    }
    return get_at_stop();
  }

  // Puts back the byte that the last get() returned (not kEnd).
  void unget() { --pos_; }

  // Consumes the next byte when it is `b` and already buffered; `b` must
  // not be 0x1A.
  bool take_if(std::uint8_t b) {
    if (*pos_ != b) return false;
    ++pos_;
    return true;
  }

  // Consumes the bytes from here up to the first one of `stops` or up to the
  // end of the buffered bytes, whichever comes first, and gives them. The
  // next get() returns the byte that stopped it, or reads on.
  template <std::size_t N>
  Bytes take_until(const StopBytes<N>& stops) {
    const std::uint8_t* start = pos_;
    pos_ = find_stop(pos_, stops);
    return {start, pos_};
  }

  // How many of the file's bytes lie before the next one get() returns.
  std::uint64_t offset() const { return before_buffer_ + static_cast<std::uint64_t>(pos_ - buffer_.get()); }

  // Marks the place of the byte the last get() returned (not kEnd).
  void mark_last(std::size_t slot) { marks_[slot].at = pos_ - 1; }
  // Marks the end of the table, just met: after a final line end, the line
  // below the last one (line 1 for an empty table).
  void mark_end(std::size_t slot) { marks_[slot] = {nullptr, line_here()}; }
  // Slot `to` marks what `from` marks.
  void copy_mark(std::size_t from, std::size_t to) { marks_[to] = marks_[from]; }
  // The line of what `slot` marks; 1 when nothing was marked there.
  std::uint64_t line_of(std::size_t slot) const {
    const Mark& mark = marks_[slot];
    if (mark.at == nullptr) return mark.line;
    return 1 + line_ends_before_ + count_line_ends(buffer_.get(), mark.at, cr_before_);
  }

 private:
  // A marked place: in the buffer (`at`), or already worked out (`line`).
  struct Mark {
    const std::uint8_t* at = nullptr;
    std::uint64_t line = 1;
  };

  int get_at_stop();
  bool refill();
  void meet_end();
  // Before the buffered bytes are replaced: the lines of the places marked in
  // them, and the line ends they hold.
  void count_lines_of_buffer();
  // The line of the next byte.
  std::uint64_t line_here() const;

  InputFile& file_;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  std::uint64_t before_buffer_ = 0;  // the file's bytes before those buffered
  bool ended_ = false;
  // Line ends before the buffered bytes, and whether the byte just before
  // them was a CR.
  std::uint64_t line_ends_before_ = 0;
  bool cr_before_ = false;
  std::array<Mark, kMarks> marks_{};
};

}  // namespace ornavel
