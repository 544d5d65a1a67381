#include "platform/sdl/sdl_front_end.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "devices/console.hpp"
#include "devices/picture_file.hpp"
#include "devices/pointer_titles.hpp"
#include "devices/window_view.hpp"
#include "screen/chart_screen.hpp"
#include "support/own_display.hpp"

// Last: with the X11 video driver it brings in Xlib and its macros.
#include <SDL_syswm.h>

namespace ornavel {
namespace {

constexpr std::int32_t packed(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// What the renderer shows, read back at the output's own resolution.
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;

  std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

Frame read_frame(SdlFrontEnd& display) {
  Frame frame;
  SDL_Renderer* renderer = SDL_GetRenderer(display.window());
  EXPECT_NE(renderer, nullptr);
  if (renderer == nullptr) return frame;
  SDL_GetRendererOutputSize(renderer, &frame.width, &frame.height);
  frame.argb.resize(static_cast<std::size_t>(frame.width) * frame.height);
  // The read is relative to the viewport, which the letterboxing moves; read
  // all of the output, then leave the viewport as the display set it.
  SDL_Rect viewport;
  SDL_RenderGetViewport(renderer, &viewport);
  SDL_RenderSetViewport(renderer, nullptr);
  EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.argb.data(),
                                 frame.width * 4),
            0)
      << SDL_GetError();
  SDL_RenderSetViewport(renderer, &viewport);
  return frame;
}

// Where the picture sits in a frame scaled by a whole factor, centred.
struct Placement {
  int factor, left, top;
};

Placement whole_factor_placement(const Frame& frame) {
  const int factor =
      std::min(frame.width / ChartScreen::kWidth, frame.height / ChartScreen::kHeight);
  return {factor, (frame.width - factor * ChartScreen::kWidth) / 2,
          (frame.height - factor * ChartScreen::kHeight) / 2};
}

// Empty when every device pixel of picture pixel (x, y) has colour `argb`.
std::string block_mismatch(const Frame& frame, const Placement& at, int x, int y,
                           std::uint32_t argb) {
  for (int dy = 0; dy < at.factor; ++dy) {
    for (int dx = 0; dx < at.factor; ++dx) {
      const std::uint32_t seen =
          frame.at(at.left + x * at.factor + dx, at.top + y * at.factor + dy);
      if (seen != argb) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d,%d) part (%d,%d): %08X, expected %08X", x, y,
                      dx, dy, seen, argb);
        return text;
      }
    }
  }
  return {};
}

class SdlFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::forget_callers_display();
    // A headless run chosen on purpose, with the renderer the program
    // chooses by itself (SDL's software renderer, into the window's surface).
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }
  void TearDown() override { display.close(); }

  SdlFrontEnd display;
  ChartScreen screen;
};

TEST_F(SdlFrontEndTest, ThreeFoldWindowShowsSixBitLevelsAtFullRange) {
  ASSERT_TRUE(display.open()) << display.failure();
  ASSERT_TRUE(display.is_open());
  EXPECT_STREQ(SDL_GetWindowTitle(display.window()), "Ornavel");

  screen.enter_chart_mode();
  struct Case {
    std::int16_t index;
    int r, g, b;          // 6-bit levels set into the palette
    std::uint32_t argb;   // what the device must show
  };
  const Case cases[] = {
      {1, 1, 1, 1, 0xFF040404},         {32, 32, 32, 32, 0xFF828282},
      {62, 62, 62, 62, 0xFFFBFBFB},     {63, 63, 63, 63, 0xFFFFFFFF},
      {255, 63, 0, 0, 0xFFFF0000},      {100, 1, 32, 62, 0xFF0482FB},
      {101, 16, 47, 15, 0xFF41BE3C},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    screen.set_palette_entry(cases[i].index, packed(cases[i].r, cases[i].g, cases[i].b));
    screen.plot_point(static_cast<float>(10 + i), 50.0f, cases[i].index);
  }
  screen.plot_point(319.0f, 199.0f, 63);
  display.present(screen.frame());

  const Frame frame = read_frame(display);
  ASSERT_EQ(frame.width, 960);
  ASSERT_EQ(frame.height, 600);
  const Placement at = whole_factor_placement(frame);
  ASSERT_EQ(at.factor, 3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(block_mismatch(frame, at, static_cast<int>(10 + i), 50, cases[i].argb), "")
        << "palette index " << cases[i].index;
  }
  EXPECT_EQ(block_mismatch(frame, at, 319, 199, 0xFFFFFFFF), "");
  EXPECT_EQ(block_mismatch(frame, at, 9, 50, 0xFF000000), "");   // the background
  EXPECT_EQ(block_mismatch(frame, at, 0, 0, 0xFF000000), "");
}

TEST_F(SdlFrontEndTest, PaletteChangeAloneReachesTheDevice) {
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  screen.set_palette_entry(40, packed(40, 40, 40));
  screen.plot_point(100.0f, 100.0f, 40);
  display.present(screen.frame());
  display.present(screen.frame());  // nothing changed: the same picture stays
  Frame frame = read_frame(display);
  Placement at = whole_factor_placement(frame);
  EXPECT_EQ(block_mismatch(frame, at, 100, 100, 0xFFA2A2A2), "");

  // Drawn earlier, recoloured later: the pixel shows the new colour.
  screen.set_palette_entry(40, packed(0, 63, 0));
  display.present(screen.frame());
  frame = read_frame(display);
  EXPECT_EQ(block_mismatch(frame, at, 100, 100, 0xFF00FF00), "");
}

TEST_F(SdlFrontEndTest, SoftwareRendererByDefault) {
  ASSERT_TRUE(display.open()) << display.failure();
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(display.window()), &info), 0) << SDL_GetError();
  EXPECT_STREQ(info.name, "software");
}

// Every picture pixel of the frame as the device shows it at a whole factor.
std::string picture_mismatch(const Frame& frame, const ChartScreen& screen,
                             const std::uint32_t (&argb)[256]) {
  const Placement at = whole_factor_placement(frame);
  const FrameView view = screen.frame();
  for (int y = 0; y < ChartScreen::kHeight; ++y) {
    for (int x = 0; x < ChartScreen::kWidth; ++x) {
      std::string seen = block_mismatch(frame, at, x, y, argb[view.pixels[y * ChartScreen::kWidth + x]]);
      if (!seen.empty()) return seen;
    }
  }
  return {};
}

// Changes drawn one after another, each sent alone where only it changed:
// what the device shows is always the whole current picture, however small
// or far apart the changes, also after a change undone before it was shown.
TEST_F(SdlFrontEndTest, SmallChangesLeaveTheWholePictureRight) {
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  std::uint32_t argb[256] = {};
  for (int i = 0; i < 256; ++i) argb[i] = 0xFF000000u;
  screen.set_palette_entry(9, packed(63, 0, 63));
  argb[9] = 0xFFFF00FF;
  screen.set_palette_entry(63, packed(63, 63, 63));
  argb[63] = 0xFFFFFFFF;
  display.present(screen.frame());

  struct Step {
    const char* what;
    float x, y;
    std::int16_t colour;
  };
  const Step steps[] = {
      {"top left corner", 0, 0, 9},          {"bottom right corner", 319, 199, 9},
      {"middle", 160, 100, 63},              {"top right corner", 319, 0, 63},
      {"the middle back to black", 160, 100, 0}, {"bottom left corner", 0, 199, 9},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    screen.plot_point(step.x, step.y, step.colour);
    display.present(screen.frame());
    const Frame frame = read_frame(display);
    ASSERT_EQ(frame.width, 960);
    EXPECT_EQ(picture_mismatch(frame, screen, argb), "");
  }

  // A row of changes across the picture in one present.
  for (int x = 0; x < ChartScreen::kWidth; x += 7) screen.plot_point(static_cast<float>(x), 42.0f, 63);
  display.present(screen.frame());
  EXPECT_EQ(picture_mismatch(read_frame(display), screen, argb), "");

  // Two far apart in one present: both corners of the changed area.
  screen.plot_point(5.0f, 20.0f, 9);
  screen.plot_point(200.0f, 150.0f, 63);
  display.present(screen.frame());
  EXPECT_EQ(picture_mismatch(read_frame(display), screen, argb), "");

  // Changed and changed back before a present: the counter moved, the picture did not.
  screen.plot_point(10.0f, 10.0f, 63);
  screen.plot_point(10.0f, 10.0f, 0);
  display.present(screen.frame());
  EXPECT_EQ(picture_mismatch(read_frame(display), screen, argb), "");

  // In a window of another size the changes still land in their places.
  SDL_SetWindowSize(display.window(), 1000, 700);
  display.present(screen.frame());
  screen.plot_point(300.0f, 5.0f, 9);
  display.present(screen.frame());
  const Frame resized = read_frame(display);
  ASSERT_EQ(resized.width, 1000);
  EXPECT_EQ(picture_mismatch(resized, screen, argb), "");
}

TEST_F(SdlFrontEndTest, ResizedWindowKeepsWholeFactorsAndBlackBars) {
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  screen.set_palette_entry(0, packed(63, 63, 63));  // the whole picture white
  screen.set_palette_entry(7, packed(0, 0, 63));
  screen.plot_point(0.0f, 0.0f, 7);
  screen.plot_point(319.0f, 199.0f, 7);
  display.present(screen.frame());

  struct Size {
    int w, h, factor, left, top;
  };
  const Size sizes[] = {
      {700, 450, 2, 30, 25},   // between 2x and 3x: 2x, centred
      {1000, 500, 2, 180, 50}, // wide: bars left and right
      {320, 200, 1, 0, 0},     // exactly one picture
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    SDL_SetWindowSize(display.window(), size.w, size.h);
    display.present(screen.frame());
    const Frame frame = read_frame(display);
    ASSERT_EQ(frame.width, size.w);
    ASSERT_EQ(frame.height, size.h);
    const Placement at{size.factor, size.left, size.top};
    EXPECT_EQ(block_mismatch(frame, at, 0, 0, 0xFF0000FF), "");
    EXPECT_EQ(block_mismatch(frame, at, 319, 199, 0xFF0000FF), "");
    EXPECT_EQ(block_mismatch(frame, at, 160, 100, 0xFFFFFFFF), "");
    if (size.left > 0) {
      EXPECT_EQ(frame.at(size.left - 1, size.h / 2), 0xFF000000u);
      EXPECT_EQ(frame.at(size.w - size.left, size.h / 2), 0xFF000000u);
    }
    if (size.top > 0) {
      EXPECT_EQ(frame.at(size.w / 2, size.top - 1), 0xFF000000u);
      EXPECT_EQ(frame.at(size.w / 2, size.h - size.top), 0xFF000000u);
    }
  }

  // Asked for less than one picture: the window stays one whole picture.
  SDL_SetWindowSize(display.window(), 200, 100);
  display.present(screen.frame());
  const Frame small = read_frame(display);
  ASSERT_EQ(small.width, 320);
  ASSERT_EQ(small.height, 200);
  const Placement at{1, 0, 0};
  EXPECT_EQ(block_mismatch(small, at, 0, 0, 0xFF0000FF), "");
  EXPECT_EQ(block_mismatch(small, at, 319, 199, 0xFF0000FF), "");
  EXPECT_EQ(block_mismatch(small, at, 160, 100, 0xFFFFFFFF), "");
}

TEST_F(SdlFrontEndTest, CloseShutsSdlDownAndOpenWorksAgain) {
  ASSERT_TRUE(display.open()) << display.failure();
  display.close();
  EXPECT_FALSE(display.is_open());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  display.present(screen.frame());  // harmless when closed
  // Nothing waits on a closed window: with standard input not watched there
  // would be nothing left to wake the wait.
  EXPECT_TRUE(display.closed());
  EXPECT_FALSE(display.wait(false));
  ASSERT_TRUE(display.open()) << display.failure();
  EXPECT_TRUE(display.is_open());
  EXPECT_FALSE(display.closed());
}

// A headless driver the user named is honoured, alone or in a list, in any letter case.
TEST_F(SdlFrontEndTest, HeadlessDriverNamedByTheUserIsADisplay) {
  for (const char* named : {"offscreen", "OffScreen", "x11,offscreen"}) {
    SCOPED_TRACE(named);
    setenv("SDL_VIDEODRIVER", named, 1);
    EXPECT_TRUE(display.open()) << display.failure();
    display.close();
  }
}

// --aspect: 960 x 720 at 3x; every picture pixel three device pixels wide,
// whole, and each row's middle line exactly its colour after the smooth step.
TEST_F(SdlFrontEndTest, FourThreeIsCrispAcrossAndSmoothedOnlyAtRowEdges) {
  display.set_four_three(true);
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  screen.set_palette_entry(7, packed(0, 0, 63));
  screen.set_palette_entry(8, packed(63, 63, 0));
  for (int x = 0; x < 320; ++x) {
    for (int y = 0; y < 200; ++y) {
      if ((x + y) % 3 == 0) screen.plot_point(static_cast<float>(x), static_cast<float>(y), (x * y) % 2 ? 7 : 8);
    }
  }
  display.present(screen.frame());
  const Frame frame = read_frame(display);
  ASSERT_EQ(frame.width, 960);
  ASSERT_EQ(frame.height, 720);
  auto colour = [&](int x, int y) -> std::uint32_t {
    const Rgb6 c = screen.palette()[screen.pixel(x, y)];
    return 0xFF000000u | std::uint32_t{eight_bit_level(c.r)} << 16 | std::uint32_t{eight_bit_level(c.g)} << 8 |
           eight_bit_level(c.b);
  };
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    const int line = static_cast<int>((y + 0.5) * 3.6);
    for (int x = 0; x < 320; ++x) {
      for (int dx = 0; dx < 3; ++dx) {
        if (frame.at(3 * x + dx, line) != colour(x, y) && wrong++ < 3) {
          ADD_FAILURE() << "pixel (" << x << "," << y << ") at line " << line;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Titles that say where the pointer is, counted.
class CountedTitles final : public PointerTitles {
 public:
  std::string title_at(int x, int y) const override {
    ++asked;
    return "at " + std::to_string(x) + "," + std::to_string(y);
  }
  mutable int asked = 0;
};

void push_motion(SdlFrontEnd& display, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SDL_GetWindowID(display.window());
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

void push_window_event(SdlFrontEnd& display, std::uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(display.window());
  event.window.event = what;
  SDL_PushEvent(&event);
}

void handle_events(SdlFrontEnd& display) {
  WindowInput input;
  while (display.next_input(input)) {
  }
}

TEST_F(SdlFrontEndTest, TheTitleFollowsThePointerOnceItMoves) {
  CountedTitles titles;
  display.set_title("Ornavel \xe2\x80\x94 light.csv");
  display.follow_pointer(&titles);
  ASSERT_TRUE(display.open()) << display.failure();
  EXPECT_STREQ(SDL_GetWindowTitle(display.window()), "Ornavel \xe2\x80\x94 light.csv");
  screen.enter_chart_mode();
  display.present(screen.frame());
  handle_events(display);

  struct Step {
    const char* what;
    int x, y;  // window coordinates; -1: the pointer leaves the window
    const char* title;
    int asked;  // titles asked for so far
  };
  const Step steps[] = {
      {"the window opens under a pointer at rest", 480, 300, "Ornavel \xe2\x80\x94 light.csv", 0},
      {"the same pixel", 481, 301, "Ornavel \xe2\x80\x94 light.csv", 0},
      {"it moves", 649, 295, "at 216,98", 1},
      {"within the pixel: no work", 650, 296, "at 216,98", 1},
      {"the next pixel", 651, 296, "at 217,98", 2},
      {"the last pixel", 959, 599, "at 319,199", 3},
      {"out of the picture", 960, 300, "Ornavel \xe2\x80\x94 light.csv", 3},
      {"back in", 0, 0, "at 0,0", 4},
      {"it leaves the window", -1, -1, "Ornavel \xe2\x80\x94 light.csv", 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.x < 0) {
      push_window_event(display, SDL_WINDOWEVENT_LEAVE);
    } else {
      push_motion(display, step.x, step.y);
    }
    handle_events(display);
    EXPECT_EQ(display.title(), step.title);
    EXPECT_STREQ(SDL_GetWindowTitle(display.window()), step.title);
    EXPECT_EQ(titles.asked, step.asked);
  }
}

// Records what F12 asks to save; saves it in `directory`, or fails with
// `refuse` when that is set.
class RecordingPictures final : public PictureFiles {
 public:
  bool write_png(const std::string&, const FrameView&, int, Existing, std::string&) override {
    ADD_FAILURE() << "F12 chooses no path of its own";
    return false;
  }
  bool write_file(const std::string&, std::span<const std::uint8_t>, Existing, std::string& failure) override {
    ADD_FAILURE() << "the picture key writes a picture, not a file's bytes";
    failure = "not a picture";
    return false;
  }
  std::string save_new(const std::string& name, const FrameView& frame, std::string& failure) override {
    paths.push_back(name);
    first_pixel = frame.pixels[0];
    if (refuse.empty()) return directory + name;
    failure = refuse;
    return {};
  }
  std::string save_new_file(const std::string&, std::span<const std::uint8_t>, std::string& failure) override {
    ADD_FAILURE() << "the picture key writes a picture, not a file's bytes";
    failure = "not a picture";
    return {};
  }
  std::vector<std::string> paths;
  std::uint8_t first_pixel = 0;
  std::string directory = "/home/someone/Pictures/";
  std::string refuse;
};

class Diagnostics final : public Console {
 public:
  void write(std::string_view) override {}
  void diagnostic(std::string_view line) override { lines.emplace_back(line); }
  bool stdin_is_console() const override { return false; }
  bool stdout_is_console() const override { return false; }
  void pause_briefly() override {}
  std::vector<std::string> lines;
};

void push_key(SdlFrontEnd& display, SDL_Keycode sym, std::uint8_t repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = SDL_GetWindowID(display.window());
  event.key.keysym.sym = sym;
  event.key.repeat = repeat;
  SDL_PushEvent(&event);
}

TEST_F(SdlFrontEndTest, F12SavesThePictureAsItStandsAndNeverReachesTheKeys) {
  RecordingPictures pictures;
  Diagnostics console;
  display.save_pictures(&pictures, &console);
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  screen.plot_point(0.0f, 0.0f, 42);
  display.present(screen.frame());
  handle_events(display);

  push_key(display, SDLK_F12);
  push_key(display, SDLK_F12, 1);  // a held key saves once
  WindowInput input;
  EXPECT_FALSE(display.next_input(input)) << "F12 reached the keyboard";
  ASSERT_EQ(pictures.paths.size(), 1u);
  const std::string name = pictures.paths[0];
  EXPECT_EQ(name.size(), std::string("ornavel-20250101-120000.png").size()) << name;
  EXPECT_EQ(name.rfind("ornavel-", 0), 0u) << name;
  EXPECT_EQ(pictures.first_pixel, 42);
  // The notice names where the picture went.
  EXPECT_EQ(display.title(), "Ornavel \xe2\x80\x94 saved /home/someone/Pictures/" + name);
  EXPECT_TRUE(console.lines.empty());

  pictures.refuse = "cannot write: No space left on device";
  push_key(display, SDLK_F12);
  handle_events(display);
  ASSERT_EQ(pictures.paths.size(), 2u);
  EXPECT_EQ(display.title(),
            "Ornavel \xe2\x80\x94 cannot save " + pictures.paths[1] + ": cannot write: No space left on device");
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "ornavel: " + pictures.paths[1] + ": cannot write: No space left on device");

  // Other keys still reach the keyboard.
  push_key(display, SDLK_RETURN);
  ASSERT_TRUE(display.next_input(input));
  EXPECT_EQ(input.kind, WindowInput::Kind::kKey);
  EXPECT_EQ(input.key, KeyEvent::of(KeyKind::kEnter));
  EXPECT_TRUE(input.fresh_press);
}

// A second view that fills its frame with one colour and notes its input.
class FillingView final : public WindowView {
 public:
  bool ready() const override { return is_ready; }
  void enter(int w, int h) override {
    ++entered;
    width = w;
    height = h;
  }
  void resize(int w, int h) override { enter(w, h); }
  ViewReply feed(const ViewInput& input) override {
    inputs.push_back(input);
    ViewReply reply{.redraw = true};
    if (input.kind == ViewInput::Kind::kKey && input.key == ViewInput::Key::kF2) reply.leave = !input.repeat;
    if (input.kind == ViewInput::Kind::kKey && input.key == ViewInput::Key::kLetter && input.letter == 's') {
      reply.save = true;
    }
    if (input.kind == ViewInput::Kind::kText) colour = 0x00FF8800;
    return reply;
  }
  bool draw(std::uint32_t* pixels, int stride) override {
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + y * stride);
      std::fill(row, row + width, colour);
    }
    return true;
  }
  std::string title() const override { return inputs.empty() ? "" : "Ornavel - explored"; }
  std::string clipboard_text() const override { return "panel"; }
  std::vector<std::uint8_t> png(std::string&) override { return {1, 2, 3}; }

  bool is_ready = false;
  int entered = 0, width = 0, height = 0;
  std::uint32_t colour = 0x000000FF;
  std::vector<ViewInput> inputs;
};

class BytesPictures final : public PictureFiles {
 public:
  bool write_png(const std::string&, const FrameView&, int, Existing, std::string& failure) override {
    failure = "not a figure";
    return false;
  }
  bool write_file(const std::string&, std::span<const std::uint8_t>, Existing, std::string& failure) override {
    failure = "a figure is saved under a new name";
    return false;
  }
  std::string save_new(const std::string&, const FrameView&, std::string& failure) override {
    failure = "not a figure";
    return {};
  }
  std::string save_new_file(const std::string& name, std::span<const std::uint8_t> bytes, std::string&) override {
    paths.push_back(name);
    written.assign(bytes.begin(), bytes.end());
    return name;
  }
  std::vector<std::string> paths;
  std::vector<std::uint8_t> written;
};

void push_text(SdlFrontEnd& display, const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = SDL_GetWindowID(display.window());
  std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
  SDL_PushEvent(&event);
}

// F2 shows the view, which gets every key, text and pointer input and hands
// the keyboards none; the picture's changes meanwhile show when it leaves.
TEST_F(SdlFrontEndTest, TheSecondViewTakesTheWindowsInputAndGivesThePictureBack) {
  FillingView view;
  BytesPictures pictures;
  display.explore_with(&view, false);
  display.save_pictures(&pictures, nullptr);
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  screen.plot_point(0.0f, 0.0f, 15);
  display.present(screen.frame());
  handle_events(display);
  const Frame picture = read_frame(display);

  WindowInput input;
  push_key(display, SDLK_F2);  // nothing to show yet: swallowed
  EXPECT_FALSE(display.next_input(input));
  EXPECT_FALSE(display.exploring());

  view.is_ready = true;
  push_key(display, SDLK_F2);
  EXPECT_FALSE(display.next_input(input));
  ASSERT_TRUE(display.exploring());
  EXPECT_EQ(view.entered, 1);
  EXPECT_EQ(view.width, picture.width);
  display.refresh();
  Frame shown = read_frame(display);
  EXPECT_EQ(shown.at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(shown.at(shown.width - 1, shown.height - 1), 0xFF0000FFu);

  push_key(display, SDLK_RETURN);
  push_text(display, "w");
  push_motion(display, 30, 40);
  push_key(display, SDLK_F2, 1);  // held: handed over marked as a repeat
  EXPECT_FALSE(display.next_input(input)) << "an input reached the keyboards";
  ASSERT_EQ(view.inputs.size(), 4u);
  EXPECT_EQ(view.inputs[0].key, ViewInput::Key::kEnter);
  EXPECT_STREQ(view.inputs[1].text, "w");
  EXPECT_EQ(view.inputs[2].kind, ViewInput::Kind::kMotion);
  EXPECT_TRUE(view.inputs[3].repeat);
  EXPECT_EQ(display.title(), "Ornavel - explored");
  // The picture changes meanwhile and is not shown.
  screen.plot_point(1.0f, 0.0f, 15);
  display.present(screen.frame());
  shown = read_frame(display);
  EXPECT_EQ(shown.at(0, 0), 0xFFFF8800u) << std::hex << shown.at(0, 0);

  // Ctrl+S: the view's bytes under F12's names, never over a file.
  SDL_Event save{};
  save.type = SDL_KEYDOWN;
  save.key.windowID = SDL_GetWindowID(display.window());
  save.key.keysym.sym = SDLK_s;
  save.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&save);
  handle_events(display);
  ASSERT_EQ(pictures.paths.size(), 1u);
  EXPECT_EQ(pictures.paths[0].rfind("ornavel-", 0), 0u);
  EXPECT_EQ(pictures.written, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(display.title(), "Ornavel \xe2\x80\x94 saved " + pictures.paths[0]);

  view.inputs.clear();
  push_key(display, SDLK_F2);
  EXPECT_FALSE(display.next_input(input));
  EXPECT_FALSE(display.exploring());
  EXPECT_NE(display.title(), "Ornavel - explored");
  shown = read_frame(display);
  const Placement at = whole_factor_placement(shown);
  EXPECT_EQ(block_mismatch(shown, at, 0, 0, 0xFFFFFFFF), "");
  EXPECT_EQ(block_mismatch(shown, at, 1, 0, 0xFFFFFFFF), "");  // the change made meanwhile
  EXPECT_EQ(shown.at(0, 0), picture.at(0, 0));
  // The keys are the keyboards' again.
  push_key(display, SDLK_RETURN);
  ASSERT_TRUE(display.next_input(input));
  EXPECT_EQ(input.key, KeyEvent::of(KeyKind::kEnter));
}

// A wheel step over the picture brings the view and is its first input.
TEST_F(SdlFrontEndTest, TheWheelOverThePictureBringsTheSecondView) {
  FillingView view;
  display.explore_with(&view, false);
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  display.present(screen.frame());
  handle_events(display);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SDL_GetWindowID(display.window());
  wheel.wheel.y = 1;
  SDL_PushEvent(&wheel);  // nothing to show yet: a wheel step like any other
  handle_events(display);
  EXPECT_FALSE(display.exploring());
  view.is_ready = true;
  wheel.wheel.y = -2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&wheel);
  WindowInput input;
  EXPECT_FALSE(display.next_input(input));
  ASSERT_TRUE(display.exploring());
  ASSERT_EQ(view.inputs.size(), 1u);
  EXPECT_EQ(view.inputs[0].kind, ViewInput::Kind::kWheel);
  EXPECT_EQ(view.inputs[0].wheel, 2);  // a flipped wheel's steps turned the usual way
}

class NoDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::forget_callers_display();
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  SdlFrontEnd display;
};

// SDL chooses its headless driver by itself: that is no display at all.
TEST_F(NoDisplayTest, FallbackToAHeadlessDriverIsNoDisplay) {
  // Stands in for SDL's own fallback, which only happens on machines without
  // any screen device; a hint is not the user's SDL_VIDEODRIVER.
  for (const char* fallback : {"offscreen", "dummy"}) {
    SCOPED_TRACE(fallback);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, fallback);
    EXPECT_FALSE(display.open());
    EXPECT_FALSE(display.is_open());
    EXPECT_NE(display.failure(), "");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // nothing of SDL left running
  }
}

TEST_F(NoDisplayTest, NoScreenInTheEnvironmentIsNoDisplay) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const std::string chosen = SDL_GetCurrentVideoDriver();
  SDL_Quit();
  if (chosen != "offscreen" && chosen != "dummy") {
    GTEST_SKIP() << "this machine has a screen device of its own (" << chosen << ")";
  }
  EXPECT_FALSE(display.open());
  EXPECT_FALSE(display.is_open());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The driver desktops use, on an X server of the test's own.
class X11DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::forget_callers_display();
    if (!server.running()) GTEST_SKIP() << server.why();
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  void TearDown() override { display.close(); }

  testing::OwnXServer server;  // first, so that it outlives the window
  SdlFrontEnd display;
  ChartScreen screen;
};

TEST_F(X11DisplayTest, WindowOnAnXServerShowsThePictureThreeFold) {
  ASSERT_TRUE(display.open()) << display.failure();
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  EXPECT_FALSE(display.connection_lost());

  screen.enter_chart_mode();
  screen.set_palette_entry(0, packed(0, 0, 0));
  screen.set_palette_entry(9, packed(63, 32, 1));
  screen.plot_point(0.0f, 0.0f, 9);
  screen.plot_point(319.0f, 199.0f, 9);
  display.present(screen.frame());

  const Frame frame = read_frame(display);
  ASSERT_EQ(frame.width, 960);  // 3x fits the server's 1280 x 1024
  ASSERT_EQ(frame.height, 600);
  const Placement at = whole_factor_placement(frame);
  EXPECT_EQ(block_mismatch(frame, at, 0, 0, 0xFFFF8204), "");
  EXPECT_EQ(block_mismatch(frame, at, 319, 199, 0xFFFF8204), "");
  EXPECT_EQ(block_mismatch(frame, at, 160, 100, 0xFF000000), "");

  display.close();
  EXPECT_FALSE(display.is_open());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The X window of the front end's window.
unsigned long x_window_of(SdlFrontEnd& display) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(display.window(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// What a command prints on standard output.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// The window's four name properties as xprop shows them in `locale`.
std::string names_seen(SdlFrontEnd& display, const char* locale) {
  return output_of("LC_ALL=" + std::string(locale) + " xprop -id " + std::to_string(x_window_of(display)) +
                   " WM_NAME WM_ICON_NAME _NET_WM_NAME _NET_WM_ICON_NAME 2>&1");
}

// Window managers read the title in every locale: UTF-8 in the _NET_WM
// names, ISO 8859-1 in the old ones, a question mark for what it lacks.
TEST_F(X11DisplayTest, TitlesAreSetTheWayWindowManagersReadThem) {
  if (std::system("command -v xprop >/dev/null 2>&1") != 0) GTEST_SKIP() << "xprop not installed";
  display.set_title("Ornavel \xe2\x80\x94 na\xc3\xafve \xe2\x98\xa2.csv");
  ASSERT_TRUE(display.open()) << display.failure();
  ASSERT_NE(x_window_of(display), 0u);
  const std::string utf8 =
      "WM_NAME(STRING) = \"Ornavel ? na\xc3\xafve ?.csv\"\n"
      "WM_ICON_NAME(STRING) = \"Ornavel ? na\xc3\xafve ?.csv\"\n"
      "_NET_WM_NAME(UTF8_STRING) = \"Ornavel \xe2\x80\x94 na\xc3\xafve \xe2\x98\xa2.csv\"\n"
      "_NET_WM_ICON_NAME(UTF8_STRING) = \"Ornavel \xe2\x80\x94 na\xc3\xafve \xe2\x98\xa2.csv\"\n";
  EXPECT_EQ(names_seen(display, "C.UTF-8"), utf8);
  const std::string c = names_seen(display, "C");
  EXPECT_NE(c.find("WM_NAME(STRING) = \"Ornavel ? na"), std::string::npos) << c;
  EXPECT_NE(c.find("_NET_WM_NAME(UTF8_STRING) = "), std::string::npos) << c;
  EXPECT_EQ(c.find("\xe2\x80\x94"), std::string::npos) << "UTF-8 bytes shown as they are in the C locale: " << c;

  // A change reaches all four.
  display.set_title("Ornavel");
  display.present(screen.frame());  // sends what Xlib holds
  EXPECT_EQ(names_seen(display, "C.UTF-8"),
            "WM_NAME(STRING) = \"Ornavel\"\nWM_ICON_NAME(STRING) = \"Ornavel\"\n"
            "_NET_WM_NAME(UTF8_STRING) = \"Ornavel\"\n_NET_WM_ICON_NAME(UTF8_STRING) = \"Ornavel\"\n");
}

// Events handled until `done` holds, for at most five seconds.
template <class Done>
bool handle_events_until(SdlFrontEnd& display, Done done) {
  for (int i = 0; i < 500; ++i) {
    handle_events(display);
    if (done()) return true;
    SDL_Delay(10);
  }
  return false;
}

// The first move into a new window names what it reaches; a window that
// opens under a pointer at rest keeps its plain title.
TEST_F(X11DisplayTest, TheFirstPointerMoveIntoTheWindowIsRead) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
  CountedTitles titles;
  display.follow_pointer(&titles);
  for (const bool starts_inside : {true, false}) {
    SCOPED_TRACE(starts_inside ? "the window opens under the pointer" : "the pointer comes in from outside");
    ASSERT_EQ(std::system(starts_inside ? "xdotool mousemove 700 560" : "xdotool mousemove 5 5"), 0);
    ASSERT_TRUE(display.open()) << display.failure();
    screen.enter_chart_mode();
    display.present(screen.frame());
    int x = 0, y = 0;
    SDL_GetWindowPosition(display.window(), &x, &y);
    ASSERT_GT(x, 5);
    for (int i = 0; i < 30; ++i) {  // whatever the opening brings
      handle_events(display);
      SDL_Delay(10);
    }
    EXPECT_EQ(display.title(), "Ornavel");
    // To the middle of the window: where SDL, with no window manager, takes
    // the pointer to be when the window appears, and where a window manager
    // would see it come in. Either way SDL reports no move there.
    const std::string move = "xdotool mousemove " + std::to_string(x + 480) + " " + std::to_string(y + 300);
    ASSERT_EQ(std::system(move.c_str()), 0);
    EXPECT_TRUE(handle_events_until(display, [&] { return display.title() == "at 160,100"; })) << display.title();
    display.close();
  }
}

// Pictures F12 would save, all written.
class AcceptingPictures final : public PictureFiles {
 public:
  bool write_png(const std::string&, const FrameView&, int, Existing, std::string&) override {
    ADD_FAILURE() << "F12 chooses no path of its own";
    return false;
  }
  std::string save_new(const std::string& name, const FrameView&, std::string&) override {
    ++written;
    return name;
  }
  std::string save_new_file(const std::string& name, std::span<const std::uint8_t>, std::string&) override {
    ++written;
    return name;
  }
  bool write_file(const std::string&, std::span<const std::uint8_t>, Existing, std::string&) override {
    ++written;
    return true;
  }
  int written = 0;
};

// Ten thousand title changes of every kind: the pointer's readout, F12's
// notices and their ends, long and non-ASCII plain titles. Under
// LeakSanitizer every one of them must leave nothing behind.
TEST(X11TitleChanges, TenThousandChangesLeaveNothingBehind) {
  testing::forget_callers_display();
  testing::OwnXServer server;
  if (!server.running()) GTEST_SKIP() << server.why();
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  WindowTitle::Clock::time_point now{};
  SdlFrontEnd display([&] { return now; });
  ChartScreen screen;
  CountedTitles titles;
  AcceptingPictures pictures;
  display.follow_pointer(&titles);
  display.save_pictures(&pictures, nullptr);
  ASSERT_TRUE(display.open()) << display.failure();
  screen.enter_chart_mode();
  display.present(screen.frame());
  handle_events(display);

  std::string long_name;  // 1,200 bytes: Latin-1, beyond it, ASCII
  for (int i = 0; i < 200; ++i) long_name += "\xc3\xa9\xe2\x98\xa2x";
  int changes = 0, presses = 0;
  std::string before = display.title();
  auto changed = [&] {
    if (display.title() == before) return;
    before = display.title();
    ++changes;
  };
  push_motion(display, 0, 0);  // where the pointer is first seen
  for (int round = 0; changes < 10000; ++round) {
    ASSERT_LT(round, 20000) << "titles stopped changing at " << changes;
    ASSERT_FALSE(display.connection_lost());
    switch (round % 4) {
      case 0:  // the pointer readout
      case 1:
        push_motion(display, 3 * (round % 320), 3 * (round % 200));
        handle_events(display);
        break;
      case 2:  // a long plain title with non-ASCII characters, each time another
        display.set_title("Ornavel \xe2\x80\x94 " + std::to_string(round) + long_name + "\xf0\x9f\x98\x80.csv");
        push_window_event(display, SDL_WINDOWEVENT_LEAVE);
        handle_events(display);
        break;
      case 3:  // F12's notice, then its end
        push_key(display, SDLK_F12);
        ++presses;
        handle_events(display);
        changed();
        now += SdlFrontEnd::kNoticeTime;
        display.keep_drawn();
        break;
    }
    changed();
  }
  EXPECT_EQ(pictures.written, presses);
  // What the server holds is the last title.
  const std::string shown = names_seen(display, "C.UTF-8");
  EXPECT_NE(shown.find("_NET_WM_NAME(UTF8_STRING) = \"" + display.title() + "\""), std::string::npos) << shown;
  display.close();
}

}  // namespace
}  // namespace ornavel
