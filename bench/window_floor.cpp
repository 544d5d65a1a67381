// The floor the window benchmarks compare with: about the least an SDL program
// can do to show a window of the chart's size (960 x 600) with one frame in
// it and wait for events with SDL_WaitEvent. The frame is all marker red,
// which is what the first-frame probe looks for. It stays until it is asked to
// quit (SIGTERM or the window closed), drawing the frame again whenever the
// window needs it.
//   --software  SDL's software renderer into the window's surface (the hints
//               the program sets), instead of SDL's default (OpenGL)
//   --echo      every key press changes the frame (red, then dark red, ...):
//               the floor for the time from a key to changed pixels
#include <SDL.h>

#include <cstring>

int main(int argc, char** argv) {
  bool echo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--software") == 0) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (std::strcmp(argv[i], "--echo") == 0) {
      echo = true;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("window floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                        600, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr) return 1;
  bool dark = false;
  auto draw = [renderer, &dark] {
    SDL_SetRenderDrawColor(renderer, dark ? 128 : 255, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  };
  draw();
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)) {
      draw();
    } else if (echo && event.type == SDL_KEYDOWN) {
      dark = !dark;
      draw();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
