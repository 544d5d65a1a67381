#pragma once
// The window while the table is read: drawn again when it needs it (exposed,
// resized), and its close ends the program. Keys stay queued for the prompt.
#include <cstdint>

#include "platform/posix_files.hpp"

namespace ornavel {

class SdlDisplay;

class SdlReadWait final : public ReadWaitHook {
 public:
  explicit SdlReadWait(SdlDisplay& display) : display_(display) {}
  int extra_fd() override { return -1; }
  // Throws QuitRequest when the window was closed; raises the display-lost
  // error when the display went away.
  void service() override;

 private:
  void take_events(std::uint32_t first, std::uint32_t last);
  SdlDisplay& display_;
};

}  // namespace ornavel
