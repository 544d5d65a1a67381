// The explorer as the window's view: made from the chart's own run at the
// prompt, drawn at the size it is given, changed by its input, saved as the
// PNG of the frame shown.
#include "program/explorer_window.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "program/headless.hpp"
#include "support/explorer_tables.hpp"

namespace ornavel {
namespace {

ViewInput text(const char* typed) {
  ViewInput in;
  in.kind = ViewInput::Kind::kText;
  std::strncpy(in.text, typed, sizeof in.text - 1);
  return in;
}

ViewInput enter_key() {
  ViewInput in;
  in.key = ViewInput::Key::kEnter;
  return in;
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The whole life of the view in a window: nothing to show until the chart is
// read, then frames of the window's size that follow its input.
TEST(ExplorerWindow, DrawsTheChartsRecordsAtTheWindowsSizeAndFollowsItsInput) {
  auto screen = std::make_unique<ChartScreen>();
  auto records = std::make_unique<ChartRecords>(*screen);
  ExplorerWindow view(*records, *screen);
  EXPECT_FALSE(view.ready());

  MemoryFileSystem files;
  files.add("elements.csv", testing::shipped_table_bytes());
  testing::FakeConsole console;
  HeadlessDisplay display;
  bool checked = false;
  PromptKeyboard keyboard([&] {
    ASSERT_TRUE(view.ready());
    constexpr int kW = 400, kH = 260;
    view.enter(kW, kH);
    std::vector<std::uint32_t> first(kW * kH), second(kW * kH);
    ASSERT_TRUE(view.draw(first.data(), kW * 4));
    EXPECT_TRUE(view.feed(text("]")).redraw);
    ASSERT_TRUE(view.draw(second.data(), kW * 4));
    EXPECT_NE(first, second);  // the half-life view's colours and legend

    EXPECT_EQ(view.title(), "");
    view.feed(text("/uranium-238"));
    view.feed(enter_key());
    EXPECT_EQ(view.title(), "Ornavel \xe2\x80\x94 238U: 4.463e9 y, grey 40 \xe2\x80\x94 row 98, column 216");
    EXPECT_TRUE(view.clipboard_text().starts_with("238U: record 3128, row 98, column 216\n"))
        << view.clipboard_text();

    // A larger window: the next frame and the saved picture are of its size.
    view.resize(640, 480);
    std::vector<std::uint32_t> big(640 * 480);
    EXPECT_TRUE(view.draw(big.data(), 640 * 4));
    std::string failure;
    const std::vector<std::uint8_t> png = view.png(failure);
    ASSERT_GT(png.size(), 24u) << failure;
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(be32(png.data() + 16), 640u);
    EXPECT_EQ(be32(png.data() + 20), 480u);
    checked = true;
  });
  Devices devices{*screen, display, keyboard, console, files};
  run_chart(devices, {.records = records.get()});
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace ornavel
