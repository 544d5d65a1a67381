/*
 * Joins the window to a blocking read: one call supplies its descriptor, the other redraws it and
 * reports its end.
 */
#include "platform/sdl/sdl_read_wait.hpp"

#include "platform/sdl/sdl_front_end.hpp"
#include "runctl/error.hpp"
#include "runctl/trap.hpp"

namespace ornavel {

int SdlReadWait::extra_fd() { return window_.event_descriptor(); }

void SdlReadWait::service() {
  if (!window_.is_open()) return;
  if (window_.connection_lost()) raise_error(err::kDisplayLost);
  window_.keep_drawn();
  // Drawing may itself find the connection broken.
  if (window_.connection_lost()) raise_error(err::kDisplayLost);
  if (window_.closed()) throw QuitRequest{};
}

}  // namespace ornavel
