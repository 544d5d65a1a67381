#pragma once
// The data table as a stream of bytes: buffered reads from an InputFile, one
// byte of put-back, and an end that is sticky. A byte 0x1A ends the table just
// like the end of the file; neither it nor anything after it is ever returned.
//
// For messages it also tells the line and column (TablePosition) of the next
// byte and of a few marked places. The reading never depends on them.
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
#include "chart/table_position.hpp"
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

  // Where the next byte get() returns lies (after the end: where it ended).
  TablePosition position() const { return position_of(pos_); }

  // Marks the place of the byte the last get() returned (not kEnd).
  void mark_last(std::size_t slot) { marks_[slot] = {reinterpret_cast<std::uintptr_t>(pos_ - 1), 0}; }
  // Marks the end of the table, just met: after a final line end, the line
  // below the last one (line 1 for an empty table).
  void mark_end(std::size_t slot) {
    const TablePosition at = position();
    marks_[slot] = {at.line, at.column};
  }
  // Slot `to` marks what `from` marks.
  void copy_mark(std::size_t from, std::size_t to) { marks_[to] = marks_[from]; }
  // Where what `slot` marks lies; line 1, column 1 when nothing was marked there.
  TablePosition position_of_mark(std::size_t slot) const {
    const Mark& mark = marks_[slot];
    return mark.buffered() ? position_of(mark.at()) : TablePosition{mark.word, mark.column};
  }

 private:
  // A marked place: while its byte is buffered, its address (column 0);
  // once worked out, its line and column. Sixteen bytes, since the reading
  // copies marks for every record.
  struct Mark {
    std::uint64_t word = 1;
    std::uint64_t column = 1;
    bool buffered() const { return column == 0; }
    const std::uint8_t* at() const { return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(word)); }
  };
  // How far the lines of the buffered bytes are known: the line ends before
  // `at`, the file offset at which the line of `at` begins, and whether the
  // byte before `at` was a CR.
  struct LineCount {
    const std::uint8_t* at;
    std::uint64_t line_ends = 0;
    std::uint64_t line_start = 0;
    bool cr_before = false;
  };

  int get_at_stop();
  bool refill();
  void meet_end();
  // Before the buffered bytes are replaced: the places marked in them worked
  // out, and the lines counted to their end.
  void count_lines_of_buffer();
  // The one way from a place in the buffered bytes (up to end_) to its line
  // and column.
  TablePosition position_of(const std::uint8_t* at) const;

  InputFile& file_;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  std::uint64_t before_buffer_ = 0;  // the file's bytes before those buffered
  bool ended_ = false;
  LineCount buffer_start_;  // at the first buffered byte
  // The furthest place asked for in these bytes, so that places asked for in
  // the table's order are counted once: a cache, hence mutable.
  mutable LineCount counted_;
  std::array<Mark, kMarks> marks_{};
};

}  // namespace ornavel
