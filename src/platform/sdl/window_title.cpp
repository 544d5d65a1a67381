/*
 * Picks the one text the title shows: a notice first, then the reason, the view, the pointer's
 * text and last the plain title. The setters store their part and mark the title stale, and text()
 * builds the string again only then. text() never looks at the clock, so a notice stays until
 * notice_left_ms() is called after its time is up.
 */
#include "platform/sdl/window_title.hpp"

#include <utility>

namespace ornavel {

void WindowTitle::set_plain(std::string title) {
  plain_ = std::move(title);
  stale_ = true;
}

void WindowTitle::set_reason(std::string_view line) {
  constexpr std::string_view kProgram = "ornavel: ";
  if (line.substr(0, kProgram.size()) == kProgram) line.remove_prefix(kProgram.size());
  reason_ = shortened("Ornavel \xe2\x80\x94 " + std::string(line), kReasonLength);
  stale_ = true;
}

void WindowTitle::follow(const PointerTitles* titles) {
  titles_ = titles;
  stale_ = true;
}

void WindowTitle::window_opened() {
  following_ = false;
  rest_.reset();
  pointer_.reset();
  stale_ = true;
}

void WindowTitle::pointer_at(std::optional<PicturePixel> pixel) {
  if (!following_) {
    // The outer optional says whether a first place was seen, the inner one whether it lay in the
    // picture; "first seen outside" is thus a resting place too.
    if (!rest_) {
      rest_ = pixel;
      return;
    }
    if (*rest_ == pixel) return;
    following_ = true;
  } else if (pixel == pointer_) {
    return;
  }
  pointer_changed(pixel);
}

void WindowTitle::pointer_moved_to(std::optional<PicturePixel> pixel) {
  if (following_ && pixel == pointer_) return;
  following_ = true;
  pointer_changed(pixel);
}

void WindowTitle::pointer_left() {
  if (!following_) {
    // An engaged outer optional holding nothing, unlike nullopt: coming back in, even to the same
    // pixel, then differs from it and starts the following.
    rest_ = std::optional<PicturePixel>();
    return;
  }
  if (!pointer_) return;
  pointer_changed(std::nullopt);
}

void WindowTitle::pointer_changed(std::optional<PicturePixel> pixel) {
  pointer_ = pixel;
  stale_ = true;
}

void WindowTitle::set_view(std::optional<std::string> title) {
  if (title == view_) return;
  view_ = std::move(title);
  stale_ = true;
}

void WindowTitle::notice(std::string text) {
  notice_ = std::move(text);
  notice_until_ = now_() + kNoticeTime;
  stale_ = true;
}

int WindowTitle::notice_left_ms() {
  if (!notice_until_) return -1;
  const auto left = *notice_until_ - now_();
  if (left <= Clock::duration::zero()) {
    notice_until_.reset();
    notice_.clear();
    stale_ = true;
    return -1;
  }
  // Rounded up, so 0.4 ms left gives 1: a notice still shown never reports 0, and a wait this long
  // does not end before it.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

const std::string& WindowTitle::text() {
  if (!stale_) return text_;
  stale_ = false;
  if (notice_until_) {
    text_ = notice_;
    return text_;
  }
  if (!reason_.empty()) {
    text_ = reason_;
    return text_;
  }
  std::string title;
  if (view_) {
    title = *view_;
  } else if (titles_ != nullptr && following_ && pointer_) title = titles_->title_at(pointer_->x, pointer_->y);
  text_ = title.empty() ? plain_ : std::move(title);
  return text_;
}

std::string latin1_of(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // The length a lead byte announces, and the smallest code it may encode.
    const int length = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                       : byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits, 0x1F for a length of 2: C3 A9 gives 3 << 6 |
    // 0x29, which is E9.
    unsigned long code = byte & (0x7Fu >> length);
    int taken = 1;
    while (taken < length && i + taken < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    // Refuses overlong forms, such as E0 80 80 for code 0, which a lead byte alone does not rule
    // out.
    constexpr unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool whole = taken == length && code >= kSmallest[length] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF);
    out += whole && code <= 0xFF ? static_cast<char>(code) : '?';
    // A broken sequence advances one byte, so a cut-off E2 82 gives two question marks, while a
    // whole character above FF gives one.
    i += whole ? length : 1;
  }
  return out;
}

std::string shortened(std::string_view utf8, std::size_t length) {
  // With 0, `length - 1` would wrap, `cut` would stay at the end and the whole text would come
  // back with "…" added.
  if (length == 0) return {};
  // Where each character begins: every byte but a continuation byte.
  auto begins = [&](std::size_t i) { return (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80; };
  std::size_t characters = 0, cut = utf8.size();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (!begins(i)) continue;
    if (characters == length - 1) cut = i;  // where "…" goes if there is more
    // One character too many proves the text is longer: "abcd" at 3 is cut before "c" and gives
    // "ab…", while "abc" passes whole.
    if (++characters > length) return std::string(utf8.substr(0, cut)) + "\xe2\x80\xa6";
  }
  return std::string(utf8);
}

}  // namespace ornavel
