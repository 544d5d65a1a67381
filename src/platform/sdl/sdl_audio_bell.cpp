#include "platform/sdl/sdl_audio_bell.hpp"

#include "platform/sdl/x11_connection.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ornavel {
namespace {

constexpr double kPitchHz = 800.0;
constexpr double kLengthSeconds = 0.1;
constexpr double kFadeSeconds = 0.005;  // soft edges: no click at start and end
constexpr double kLoudness = 0.25;      // of full scale

std::vector<std::int16_t> make_tone(int rate) {
  const auto samples = static_cast<std::size_t>(rate * kLengthSeconds);
  const double fade = rate * kFadeSeconds;
  std::vector<std::int16_t> tone(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double edge = std::min({1.0, i / fade, (samples - 1 - i) / fade});
    tone[i] = static_cast<std::int16_t>(32767.0 * kLoudness * edge *
                                        std::sin(2.0 * std::numbers::pi * kPitchHz * t));
  }
  return tone;
}

void ignore_sound_library_message(const char*, int, const char*, int, const char*, ...) {}

// A machine without a sound card is normal for this program; the sound
// library (when SDL uses it) would otherwise write its complaints to standard error.
void quieten_sound_library() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto* set_handler =
      reinterpret_cast<SetHandler>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(ignore_sound_library_message);
}

}  // namespace

SdlAudioBell::~SdlAudioBell() {
  if (x11::lost()) return;  // SDL is never called after the display was lost
  // The display's close may already have shut all of SDL down.
  if (device_ == 0 || SDL_WasInit(SDL_INIT_AUDIO) == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

bool SdlAudioBell::open_device() {
  quieten_sound_library();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Ornavel");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = nullptr;  // sound is queued
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
    return false;
  }
  tone_ = make_tone(obtained.freq);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioBell::ring() {
  if (x11::lost()) return;
  if (unavailable_) return;
  // Shut down from elsewhere (the window was closed): open it again.
  if (device_ != 0 && SDL_WasInit(SDL_INIT_AUDIO) == 0) device_ = 0;
  if (device_ == 0 && !open_device()) {
    unavailable_ = true;
    return;
  }
  const auto bytes = static_cast<Uint32>(tone_.size() * sizeof tone_[0]);
  // A bell still sounding is enough: held keys must not pile up seconds of tone.
  if (SDL_GetQueuedAudioSize(device_) > bytes / 2) return;
  SDL_QueueAudio(device_, tone_.data(), bytes);
}

}  // namespace ornavel
