#include "chart/record_names.hpp"

#include <algorithm>
#include <span>

#include "chart/shown_text.hpp"

namespace ornavel {
namespace {

constexpr std::size_t offset_of(RecordNames::Other which) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < which; ++i) at += RecordNames::kOtherLength[i];
  return at;
}
static_assert(offset_of(RecordNames::kOthers) == RecordNames::kOtherBytes);

// Copies `value` into `slot` (control bytes as '?', the rest NUL): true when
// it did not fit.
bool keep(std::span<char> slot, Bytes value) {
  const std::size_t n = std::min(value.size(), slot.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = value[i];
    slot[i] = is_control_byte(b) ? '?' : static_cast<char>(b);
  }
  std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), '\0');
  return value.size() > slot.size();
}

std::string_view kept(std::span<const char> slot) {
  return {slot.data(), static_cast<std::size_t>(std::find(slot.begin(), slot.end(), '\0') - slot.begin())};
}

}  // namespace

void RecordNames::store(std::size_t k, Bytes value, bool cut) {
  const bool longer = keep(names[k], value) || cut;
  cut_[k] = static_cast<std::uint8_t>((cut_[k] & ~(1u << kOthers)) | (longer ? 1u << kOthers : 0u));
}

std::string_view RecordNames::name(std::size_t k) const { return kept(names[k]); }

void RecordNames::store_other(std::size_t k, Other which, Bytes value, bool cut) {
  const std::span<char> slot(others[k].data() + offset_of(which), kOtherLength[which]);
  const bool longer = keep(slot, value) || cut;
  cut_[k] = static_cast<std::uint8_t>((cut_[k] & ~(1u << which)) | (longer ? 1u << which : 0u));
}

std::string_view RecordNames::other(std::size_t k, Other which) const {
  return kept(std::span<const char>(others[k].data() + offset_of(which), kOtherLength[which]));
}

std::string_view RecordNames::field(std::size_t k, int field) const {
  if (field == 1) return name(k);
  for (std::size_t i = 0; i < kOthers; ++i) {
    if (kFieldOf[i] == field) return other(k, static_cast<Other>(i));
  }
  return {};
}

std::string shown_name(std::string_view stored) { return valid_utf8(stored, RecordNames::kLength); }

std::string shown_text(std::string_view stored, std::size_t length) { return valid_utf8(stored, length); }

}  // namespace ornavel
