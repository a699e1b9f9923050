#pragma once

// Keyboard, pause and random-number services: the type-ahead buffer and key reads, the name
// line editor, the F2 trap with its step boundaries, tone-sequence pauses, and a clock-seeded
// random source.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/key_text.h"
#include "platform/screen.h"

namespace kerbwise {

// Keys in typing order. Bounded: a key that finds it full is refused.
class TypeAheadBuffer {
 public:
  static constexpr int kCapacity = 16;

  // False when the buffer is full and the key was not taken.
  bool push(KeyText key);
  std::optional<KeyText> pop();
  int size() const { return count_; }

 private:
  std::array<KeyText, kCapacity> keys_;
  int first_ = 0;
  int count_ = 0;
};

enum class KeyWait {
  none,           // yield empty text at once when no key is waiting
  until_pressed,  // block until a key is waiting or the F2 trap is pending
};

class Keyboard {
 public:
  static constexpr int kMaxLineLength = 255;

  Keyboard(Host& host, Screen& screen);

  // The oldest key of the type-ahead buffer, or empty text.
  KeyText read_key(KeyWait wait = KeyWait::none);
  // The name prompt: prompt, "? ", one edited line, one item of it (refused lines retried).
  std::string read_line(std::string_view prompt);
  void clear_key_traps();
  void arm_f2_trap(std::function<void()> handler);
  // Runs when the user ends the program from outside; it must not return.
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

  // Collects what has arrived, then runs the F2 handler if F2 is pending. Does nothing while a
  // service call is running: a pause or a line being typed is finished first.
  void step_boundary();
  // Collects keys until `deadline`, without step boundaries: the body of a pause.
  void pause_until(HostTime deadline);

  bool f2_pending() const { return f2_state_ == TrapState::pending; }
  const TypeAheadBuffer& buffer() const { return buffer_; }
  Host& host() const { return host_; }

 private:
  enum class TrapState { off, armed, pending };

  // Waits for input until `deadline` and routes every event; false once the deadline passed.
  bool take_input(std::optional<HostTime> deadline);
  void route(InputEvent event);
  std::string edit_line();

  Host& host_;
  Screen& screen_;
  TypeAheadBuffer buffer_;
  TrapState f2_state_ = TrapState::off;
  std::function<void()> f2_handler_;
  std::function<void()> close_handler_;
  int running_services_ = 0;
};

// Pauses from tone sequences: "mf" foreground, "tN" tempo in quarter notes a minute, "pN" a
// rest of 1/N of a whole note. Only rests are ever played, so nothing sounds.
class ToneSequencer {
 public:
  static constexpr int kDefaultTempo = 120;

  explicit ToneSequencer(Keyboard& keyboard) : keyboard_(keyboard) {}

  // Returns when the sequence has played; keys typed meanwhile wait in the type-ahead buffer.
  void play_tones(std::string_view sequence);
  // Foreground mode and tempo 120, as after start.
  void reset() { tempo_ = kDefaultTempo; }
  int tempo() const { return tempo_; }

 private:
  Keyboard& keyboard_;
  int tempo_ = kDefaultTempo;
};

// Uniform pseudo-random numbers in [0, 1), seeded from the time of day.
class RandomSource {
 public:
  void seed_random(const Host& host);
  void seed(std::uint64_t value);
  double next_random();

 private:
  std::uint64_t state_ = 0;
};

}  // namespace kerbwise
