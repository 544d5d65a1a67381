/*
 * Keeps short texts of each record in fixed-length character slots and turns them into valid UTF-8
 * for showing. Storing copies a value into its slot and sets or clears that text's bit in the
 * record's cut_ entry. Reading back yields a view into the slot that ends at the first NUL or at
 * the slot's end, so storing again changes what an earlier view shows. UTF-8 is checked only on
 * the way out, where a character split by the slot's end can be told from a bad byte.
 */
#include "chart/record_names.hpp"

#include <algorithm>
#include <span>

namespace ornavel {
namespace {

// The length of the UTF-8 character that begins at `text[at]`, 0 when none
// does (a stray continuation byte, an overlong or surrogate form, a sequence
// cut short), and -1 when the text ends inside an otherwise valid one.
int utf8_length(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, so two-byte characters start at C2.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    // Narrowing the second byte is enough to refuse overlong forms (after E0 and F0), surrogates
    // (after ED) and values above U+10FFFF (after F4).
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (at + i >= text.size()) return -1;
    const auto c = static_cast<unsigned char>(text[at + i]);
    if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return length;
}

}  // namespace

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
    // A NUL in the value becomes '?' too, so the first NUL in a slot is padding, which kept()
    // relies on.
    slot[i] = (b < 0x20 || b == 0x7F) ? '?' : static_cast<char>(b);
  }
  std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), '\0');
  return value.size() > slot.size();
}

std::string_view kept(std::span<const char> slot) {
  return {slot.data(), static_cast<std::size_t>(std::find(slot.begin(), slot.end(), '\0') - slot.begin())};
}

}  // namespace

void RecordNames::store(std::size_t k, Bytes value, bool cut) {
  // keep() stands left of the || because a true `cut` there would skip the copy.
  const bool longer = keep(names[k], value) || cut;
  // Bit kOthers is the name's; the bits below it belong to the other texts and stay as they were.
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

namespace {

std::string as_utf8(std::string_view text, std::size_t full_length) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const int length = utf8_length(text, at);
    if (length > 0) {
      shown.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else if (length < 0 && full_length != 0 && text.size() == full_length) {
      // For "caf" followed by a single C3 byte, a full length of 4 gives "caf", while 0 gives
      // "caf?".
      break;  // cut off by the store's length
    } else {
      shown += '?';
      ++at;
    }
  }
  return shown;
}

}  // namespace

std::string shown_name(std::string_view stored) { return as_utf8(stored, RecordNames::kLength); }

std::string valid_utf8(std::string_view text) { return as_utf8(text, 0); }

std::string shown_text(std::string_view stored, std::size_t length) { return as_utf8(stored, length); }

}  // namespace ornavel
