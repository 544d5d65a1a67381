#include "chart/byte_source.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ornavel {
namespace {

template <std::size_t M>
bool is_stop(std::uint8_t b, const std::array<std::uint8_t, M>& stops) {
  for (std::uint8_t s : stops) {
    if (b == s) return true;
  }
  return false;
}

template <std::size_t M>
const std::uint8_t* find_any(const std::uint8_t* p, const std::uint8_t* end,
                             const std::array<std::uint8_t, M>& stops) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: compare with every stop byte, one mask for all.
  __m128i wanted[M];
  for (std::size_t i = 0; i < M; ++i) wanted[i] = _mm_set1_epi8(static_cast<char>(stops[i]));
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_cmpeq_epi8(block, wanted[0]);
    for (std::size_t i = 1; i < M; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[i]));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end && !is_stop(*p, stops)) ++p;
  return p;
}

}  // namespace

const std::uint8_t* find_stop(const std::uint8_t* p, const std::uint8_t* end, const StopBytes<1>& stops) {
  return find_any(p, end, stops.bytes);
}
const std::uint8_t* find_stop(const std::uint8_t* p, const std::uint8_t* end, const StopBytes<3>& stops) {
  return find_any(p, end, stops.bytes);
}
const std::uint8_t* find_stop(const std::uint8_t* p, const std::uint8_t* end, const StopBytes<4>& stops) {
  return find_any(p, end, stops.bytes);
}

ByteSource::ByteSource(InputFile& file, std::size_t buffer_size)
    : file_(file),
      buffer_(std::make_unique<std::uint8_t[]>(std::max<std::size_t>(buffer_size, 1))),
      capacity_(std::max<std::size_t>(buffer_size, 1)) {}

bool ByteSource::refill() {
  // Once the end has been met it stays met, even if the file grows later.
  if (ended_) return false;
  const std::size_t n = file_.read(buffer_.get(), capacity_);
  if (n == 0) {
    pos_ = end_ = buffer_.get();
    ended_ = true;
    return false;
  }
  pos_ = buffer_.get();
  end_ = pos_ + n;
  return true;
}

}  // namespace ornavel
