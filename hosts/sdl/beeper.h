#pragma once

// A short tone. The audio device is opened on the first beep and closed again when it has been
// quiet for a while: an open device keeps a thread playing silence, which would cost CPU while
// the program waits for a key. A machine without sound beeps in silence.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"

namespace kerbwise {

class Beeper {
 public:
  Beeper() = default;
  ~Beeper();
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;

  void beep(HostTime now);
  // When the device should be closed, if it is open: the host wakes then and calls tick().
  std::optional<HostTime> next_wake() const;
  void tick(HostTime now);

 private:
  bool open();
  void close();
  std::vector<std::int16_t> make_tone() const;

  bool audio_initialised_ = false;
  bool audio_available_ = true;
  std::uint32_t device_ = 0;  // SDL's device id; 0 while closed
  int sample_rate_ = 0;
  HostTime close_at_{};
};

}  // namespace kerbwise
