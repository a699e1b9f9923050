#pragma once

// Pauses from tone sequences: "mf" foreground, "tN" tempo in quarter notes a minute, "pN" a
// rest of 1/N of a whole note. Only rests are ever played, so nothing sounds.

#include <string_view>

#include "platform/event_loop.h"

namespace kerbwise {

class ToneSequencer {
 public:
  static constexpr int kDefaultTempo = 120;

  explicit ToneSequencer(EventLoop& events) : events_(events) {}

  // Returns when the sequence has played; keys typed meanwhile wait in the type-ahead buffer.
  // `sequence` must outlive the playing.
  Task<> play_tones(std::string_view sequence);
  // Foreground mode and tempo 120, as after start.
  void reset() { tempo_ = kDefaultTempo; }
  int tempo() const { return tempo_; }

 private:
  // The pause is the event loop's: keys keep arriving while the rests play.
  EventLoop& events_;
  int tempo_ = kDefaultTempo;
};

}  // namespace kerbwise
