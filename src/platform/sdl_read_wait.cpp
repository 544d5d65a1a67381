#include "platform/sdl_read_wait.hpp"

#include <SDL.h>

#include "platform/sdl_display.hpp"
#include "runctl/error.hpp"
#include "runctl/trap.hpp"

namespace ornavel {

void SdlReadWait::take_events(std::uint32_t first, std::uint32_t last) {
  SDL_Event events[16];
  int count;
  while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, first, last)) > 0) {
    for (int i = 0; i < count; ++i) {
      const SDL_Event& event = events[i];
      if (event.type == SDL_QUIT ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        throw QuitRequest{};
      }
      display_.handle_event(event);
    }
  }
}

void SdlReadWait::service() {
  if (!display_.is_open()) return;
  if (display_.connection_lost()) raise_error(err::kDisplayLost);
  SDL_PumpEvents();
  // Only the window's own events: keys typed meanwhile are the prompt's.
  // Mouse and other device events would only fill the queue: dropped.
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_RENDER_TARGETS_RESET - 1);
  take_events(SDL_FIRSTEVENT, SDL_SYSWMEVENT);
  take_events(SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET);
  display_.refresh();
}

}  // namespace ornavel
