// A keystroke's redraw in a full-screen window at 3840 x 2160: one typed
// character drawn into the picture and the window brought up to date (the
// changed area converted, scaled and sent to the X server, which copies it
// before the call returns). Beside it, the same window redrawn whole (a palette
// change), which is what every keystroke cost before only the changed area was
// sent. Needs an X server with a 3840 x 2160 screen (scripts/bench starts one).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/sdl/sdl_front_end.hpp"
#include "screen/chart_screen.hpp"
#include "summary.hpp"

namespace ornavel::bench {
namespace {

constexpr int kScreenWidth = 3840, kScreenHeight = 2160;

// The program's window, full screen as Alt+Enter makes it, at the prompt.
struct FullScreen {
  SdlFrontEnd window;
  ChartScreen screen;
  bool ready = false;

  FullScreen() {
    if (!window.open()) {
      std::fprintf(stderr, "redraw: no window: %s\n", window.failure().c_str());
      return;
    }
    screen.enter_chart_mode();
    screen.place_cursor(21, 1);
    window.present(screen.frame());
    SDL_Event alt_enter{};
    alt_enter.type = SDL_KEYDOWN;
    alt_enter.key.keysym.sym = SDLK_RETURN;
    alt_enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    alt_enter.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&alt_enter);
    int w = 0, h = 0;
    for (int i = 0; i < 200 && (w != kScreenWidth || h != kScreenHeight); ++i) {
      WindowInput input;
      while (window.next_input(input)) {
      }
      window.present(screen.frame());
      SDL_GetRendererOutputSize(SDL_GetRenderer(window.window()), &w, &h);
      SDL_Delay(10);
    }
    ready = w == kScreenWidth && h == kScreenHeight;
    if (!ready) std::fprintf(stderr, "redraw: the window is %dx%d, not full screen at %dx%d\n", w, h,
                             kScreenWidth, kScreenHeight);
  }
};

FullScreen& full_screen() {
  static FullScreen instance;
  return instance;
}

void bench_keystroke(benchmark::State& state) {
  FullScreen& f = full_screen();
  if (!f.ready) {
    state.SkipWithError("no full-screen window");
    return;
  }
  int column = 1;
  bool letter = true;
  for (auto _ : state) {
    // A character typed at the prompt, then taken back, over and over.
    f.screen.draw_cell(21, column, letter ? 'a' : ' ', 63);
    f.window.present(f.screen.frame());
    if (!letter) column = column % 40 + 1;
    letter = !letter;
  }
}

void bench_whole_picture(benchmark::State& state) {
  FullScreen& f = full_screen();
  if (!f.ready) {
    state.SkipWithError("no full-screen window");
    return;
  }
  bool bright = false;
  for (auto _ : state) {
    f.screen.set_palette_entry(63, bright ? 63 * 65793 : 62 * 65793);
    f.window.present(f.screen.frame());
    bright = !bright;
  }
}

}  // namespace
}  // namespace ornavel::bench

int main(int argc, char** argv) {
  using namespace ornavel::bench;
  benchmark::RegisterBenchmark("redraw/3840x2160/keystroke", bench_keystroke)->UseRealTime();
  benchmark::RegisterBenchmark("redraw/3840x2160/whole_picture", bench_whole_picture)->UseRealTime();
  std::vector<Comparison> comparisons;
  comparisons.push_back(Comparison("keystroke, full screen 3840x2160", "redraw/3840x2160/keystroke",
                                   "redraw/3840x2160/whole_picture", Unit::kMicrosecondsPerRun)
                            .below(16000.0));
  const int status = run_and_compare(
      argc, argv, "A keystroke's redraw, us per keystroke (baseline: the whole picture redrawn)", comparisons);
  full_screen().window.close();
  return status;
}
