#pragma once
// The window while the table is read: drawn again when it needs it (exposed,
// resized), and its close ends the program. Keys stay queued for the prompt.
#include "platform/posix/posix_files.hpp"

namespace ornavel {

class SdlFrontEnd;

class SdlReadWait final : public ReadWaitHook {
 public:
  explicit SdlReadWait(SdlFrontEnd& window) : window_(window) {}
  int extra_fd() override;
  // Throws QuitRequest when the window was closed; raises the display-lost
  // error when the display went away.
  void service() override;

 private:
  SdlFrontEnd& window_;
};

}  // namespace ornavel
