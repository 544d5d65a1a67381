#include "platform/sdl/window_title.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ornavel {
namespace {

using std::chrono::milliseconds;

// A clock the test moves by hand.
struct HandClock {
  WindowTitle::Clock::time_point now{};
  void advance(WindowTitle::Clock::duration by) { now += by; }
};

class NamedPixels final : public PointerTitles {
 public:
  std::string title_at(int x, int y) const override {
    ++asked;
    return "at " + std::to_string(x) + "," + std::to_string(y);
  }
  mutable int asked = 0;
};

class WindowTitleTest : public ::testing::Test {
 protected:
  WindowTitleTest() : title([this] { return clock.now; }) {
    title.set_plain("Ornavel - t.csv");
    title.follow(&pixels);
    title.window_opened();
  }
  HandClock clock;
  NamedPixels pixels;
  WindowTitle title;
};

constexpr PicturePixel at(int x, int y) { return {x, y}; }

// The place SDL reports when the window appears under a pointer at rest is
// not a move; the first place that differs is.
TEST_F(WindowTitleTest, APointerAtRestKeepsThePlainTitleUntilItMoves) {
  title.pointer_at(at(10, 10));
  EXPECT_EQ(title.text(), "Ornavel - t.csv");
  title.pointer_at(at(10, 10));
  EXPECT_EQ(title.text(), "Ornavel - t.csv");
  title.pointer_at(at(11, 10));
  EXPECT_EQ(title.text(), "at 11,10");
  title.pointer_at(std::nullopt);  // out of the picture, still in the window
  EXPECT_EQ(title.text(), "Ornavel - t.csv");
  title.pointer_at(at(0, 0));  // passed over before any title was shown
  title.pointer_left();
  EXPECT_EQ(title.text(), "Ornavel - t.csv");
  EXPECT_EQ(pixels.asked, 1);  // only for a title that was shown
}

// The server's motion event is a move, the very first one too: the first
// move into a new window names what it reaches, even on the place SDL
// reported when the pointer came in.
TEST_F(WindowTitleTest, TheFirstRealMoveIsRead) {
  title.pointer_at(at(216, 98));        // the pointer comes into the window here
  title.pointer_moved_to(at(216, 98));  // and the server says it moved there
  EXPECT_EQ(title.text(), "at 216,98");
  title.pointer_moved_to(at(216, 98));  // the same pixel: nothing asked again
  title.pointer_at(at(216, 98));
  EXPECT_EQ(title.text(), "at 216,98");
  EXPECT_EQ(pixels.asked, 1);
}

// Before any move, a pointer that left and came back anywhere has moved.
TEST_F(WindowTitleTest, LeavingBeforeAnyMoveCountsAsRestOutside) {
  title.pointer_at(at(5, 5));
  title.pointer_left();
  title.pointer_at(at(5, 5));
  EXPECT_EQ(title.text(), "at 5,5");
}

// While the explorer is shown its title wins over the pointer's readout (an
// empty one is the plain title), a notice still wins over it, and leaving it
// gives the pointer's readout back.
TEST_F(WindowTitleTest, TheExplorersTitleStandsWhileItIsShown) {
  title.pointer_moved_to(at(1, 2));
  title.set_view("Ornavel - 238U");
  EXPECT_EQ(title.text(), "Ornavel - 238U");
  title.pointer_moved_to(at(3, 4));
  EXPECT_EQ(title.text(), "Ornavel - 238U");
  title.notice("saved a.png");
  EXPECT_EQ(title.text(), "saved a.png");
  clock.advance(milliseconds(2000));
  EXPECT_EQ(title.notice_left_ms(), -1);
  EXPECT_EQ(title.text(), "Ornavel - 238U");
  title.set_view("");
  EXPECT_EQ(title.text(), "Ornavel - t.csv");
  title.set_view(std::nullopt);
  EXPECT_EQ(title.text(), "at 3,4");
}

TEST_F(WindowTitleTest, ANoticeHoldsForItsTimeThenThePointersTitleReturns) {
  title.pointer_moved_to(at(1, 2));
  EXPECT_EQ(title.text(), "at 1,2");
  title.notice("saved a.png");
  EXPECT_EQ(title.text(), "saved a.png");
  EXPECT_EQ(title.notice_left_ms(), 2000);
  title.pointer_moved_to(at(3, 4));  // the pointer moves meanwhile
  clock.advance(milliseconds(1500));
  EXPECT_EQ(title.notice_left_ms(), 500);
  EXPECT_EQ(title.text(), "saved a.png");
  clock.advance(milliseconds(499) + std::chrono::microseconds(1));
  EXPECT_EQ(title.notice_left_ms(), 1);  // a part of a millisecond is a whole one
  clock.advance(milliseconds(1));
  EXPECT_EQ(title.notice_left_ms(), -1);
  EXPECT_EQ(title.text(), "at 3,4");
  EXPECT_EQ(title.notice_left_ms(), -1);  // none shown any more
}

// A second notice starts its own two seconds.
TEST_F(WindowTitleTest, ANewNoticeStartsItsTimeAnew) {
  title.notice("one");
  clock.advance(milliseconds(1900));
  title.notice("two");
  clock.advance(milliseconds(1900));
  EXPECT_EQ(title.notice_left_ms(), 100);
  EXPECT_EQ(title.text(), "two");
  clock.advance(milliseconds(100));
  EXPECT_EQ(title.notice_left_ms(), -1);
  EXPECT_EQ(title.text(), "Ornavel - t.csv");
}

TEST_F(WindowTitleTest, APlainTitleSetLaterIsShownWhereNoRecordIs) {
  title.set_plain("Ornavel - other.csv");
  EXPECT_EQ(title.text(), "Ornavel - other.csv");
  title.follow(nullptr);
  title.pointer_moved_to(at(1, 1));
  EXPECT_EQ(title.text(), "Ornavel - other.csv");
  EXPECT_EQ(pixels.asked, 0);
}

// A reason holds the title while the prompt waits, over whatever the pointer
// is on; only a notice shows for its time, then the reason again.
TEST_F(WindowTitleTest, AReasonHoldsTheTitleOverThePointerButNotOverANotice) {
  title.pointer_moved_to(at(1, 2));
  EXPECT_EQ(title.text(), "at 1,2");
  title.set_reason("ornavel: no elements.csv in /home/ana; the shipped chart: ornavel /usr/share/e.csv");
  const std::string reason = "Ornavel \xe2\x80\x94 no elements.csv in /home/ana; the shipped chart: ornavel /usr/share/e.csv";
  EXPECT_EQ(title.text(), reason);
  title.pointer_moved_to(at(3, 4));
  title.pointer_left();
  EXPECT_EQ(title.text(), reason);
  title.notice("saved a.png");
  EXPECT_EQ(title.text(), "saved a.png");
  clock.advance(WindowTitle::kNoticeTime);
  EXPECT_EQ(title.notice_left_ms(), -1);
  EXPECT_EQ(title.text(), reason);
  // A place in a table keeps its name: only the program's name goes.
  title.set_reason("t.csv:5:3: error: record 4, field 2: Type mismatch");
  EXPECT_EQ(title.text(), "Ornavel \xe2\x80\x94 t.csv:5:3: error: record 4, field 2: Type mismatch");
  // A long one is cut to the title's length.
  title.set_reason("ornavel: no elements.csv in /" + std::string(300, 'd'));
  EXPECT_EQ(title.text(), shortened("Ornavel \xe2\x80\x94 no elements.csv in /" + std::string(300, 'd'),
                                    WindowTitle::kReasonLength));
  EXPECT_EQ(title.text().size(), WindowTitle::kReasonLength - 1 + 2 + 3);  // 2 more bytes for the dash, 3 for "…"
}

TEST(Shortened, CutsWholeCharactersAndEndsInAnEllipsis) {
  const char* dots = "\xe2\x80\xa6";
  const struct {
    const char* what;
    std::string text;
    std::size_t length;
    std::string expected;
  } cases[] = {
      {"short enough", "abc", 3, "abc"},
      {"one too long", "abcd", 3, std::string("ab") + dots},
      {"empty", "", 5, ""},
      {"nothing left", "abc", 0, ""},
      {"only the ellipsis", "abc", 1, dots},
      {"a two-byte character counts once", "\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"never cut inside a character", "a\xe2\x80\x94\xe2\x80\x94" "b", 3, std::string("a\xe2\x80\x94") + dots},
      {"four bytes, one character", "\xf0\x9f\x98\x80" "xy", 2, std::string("\xf0\x9f\x98\x80") + dots},
  };
  for (const auto& c : cases) EXPECT_EQ(shortened(c.text, c.length), c.expected) << c.what;
}

TEST(Latin1Of, EveryCharacterLatin1HoldsAndAQuestionMarkForTheRest) {
  struct Case {
    const char* what;
    std::string utf8, latin1;
  };
  const Case cases[] = {
      {"ASCII", "Ornavel light.csv", "Ornavel light.csv"},
      {"two-byte Latin-1", "na\xc3\xafve \xc2\xa0\xc3\xbf", "na\xefve \xa0\xff"},
      {"the em dash", "Ornavel \xe2\x80\x94 t.csv", "Ornavel ? t.csv"},
      {"beyond the BMP", "\xf0\x9f\x98\x80!", "?!"},
      {"U+0100, the first not in Latin-1", "\xc4\x80", "?"},
      {"a stray continuation byte", "a\x80z", "a?z"},
      {"overlong NUL", "\xc0\x80", "??"},
      {"overlong slash in three bytes", "\xe0\x80\xaf", "???"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"a lead byte no sequence has", "\xf5\x80", "??"},
      {"cut short at the end", "ok\xe2\x80", "ok??"},
      {"cut short by ASCII", "\xe2x", "?x"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latin1_of(c.utf8), c.latin1) << c.what;
  }
}

}  // namespace
}  // namespace ornavel
