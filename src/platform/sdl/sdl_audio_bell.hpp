#pragma once
// The program's own bell, where the X server's cannot be rung (another video
// driver): a short tone through SDL audio. The audio device is opened
// on the first ring; without one the bell is silent. Ringing never waits for
// the sound and never fails.
#include <cstdint>
#include <vector>

namespace ornavel {

class SdlAudioBell {
 public:
  SdlAudioBell() = default;
  SdlAudioBell(const SdlAudioBell&) = delete;
  SdlAudioBell& operator=(const SdlAudioBell&) = delete;
  ~SdlAudioBell();

  void ring();

 private:
  bool open_device();

  std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 while none is open
  bool unavailable_ = false;  // opening failed once: stay silent
  std::vector<std::int16_t> tone_;
};

}  // namespace ornavel
