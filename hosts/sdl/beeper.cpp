#include "hosts/sdl/beeper.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace kerbwise {

namespace {

using namespace std::chrono_literals;

constexpr HostTime kKeepOpen = 2s;
constexpr double kToneHz = 880.0;
constexpr double kToneSeconds = 0.12;
constexpr double kFadeSeconds = 0.005;
constexpr double kAmplitude = 0.2 * 32767.0;

#ifdef __linux__
// ALSA's library prints its own complaints on stderr when it finds no sound card; a machine
// without sound is no error here. SDL loads the library at run time, and the same copy is
// loaded here first to turn those messages off.
void silent_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetErrorHandler = int (*)(ErrorHandler);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;  // kept open: SDL shares this copy
  if (const auto set_handler =
          reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set_handler(silent_alsa_error);
  }
}
#else
void silence_alsa() {}
#endif

}  // namespace

Beeper::~Beeper() {
  close();
}

void Beeper::beep(HostTime now) {
  if (!open()) return;
  SDL_ClearQueuedAudio(device_);
  const std::vector<std::int16_t> tone = make_tone();
  SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
  SDL_PauseAudioDevice(device_, 0);
  close_at_ = now + kKeepOpen;
}

std::optional<HostTime> Beeper::next_wake() const {
  if (device_ == 0) return std::nullopt;
  return close_at_;
}

void Beeper::tick(HostTime now) {
  if (device_ != 0 && now >= close_at_) close();
}

// False where there is no audio: the beep is then silence.
bool Beeper::open() {
  if (device_ != 0) return true;
  if (!audio_available_) return false;
  if (!audio_initialised_) {
    audio_initialised_ = true;
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_available_ = false;
      return false;
    }
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) audio_available_ = false;
  sample_rate_ = obtained.freq;
  return device_ != 0;
}

void Beeper::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// A square wave with its ends faded, so it starts and stops without a click.
std::vector<std::int16_t> Beeper::make_tone() const {
  const int rate = sample_rate_;
  const int count = static_cast<int>(kToneSeconds * rate);
  const int fade = std::max(1, static_cast<int>(kFadeSeconds * rate));
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double phase = std::fmod(i * kToneHz / rate, 1.0);
    const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    const double value = (phase < 0.5 ? kAmplitude : -kAmplitude) * envelope;
    samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(value));
  }
  return samples;
}

}  // namespace kerbwise
