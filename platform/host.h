#pragma once

// The one seam between the trainer and the machine it runs on. The core keeps its own pixels,
// key buffer and clock arithmetic; a host only shows a finished image, hands over input events,
// tells the time and beeps. A window host serves users, a headless host serves tests.
//
// The host drives the trainer: the trainer runs until it waits (for a key, or until a deadline)
// and returns to its host, which resumes it with the next input event or once the deadline has
// passed (app/trainer.h). Nothing of the trainer ever blocks inside the host.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/wait_hint.h"

namespace kerbwise {

// Time since the host started, on its monotonic clock (virtual for the headless host).
using HostTime = std::chrono::microseconds;

// What the display shows: `width` × `height` colour numbers 0 to 15, row by row. A 320×200
// graphics page, or the 40- or 80-column text screen rendered in 8×8 cells. `text` is what was
// printed on it, for a host that reads it out: 25 rows of `text_columns` code page 437 codes,
// a blank (32) where nothing was printed; a picture drawn over a cell leaves its code.
struct Image {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> pixels{};
  int text_columns = 0;
  std::span<const std::uint8_t> text{};
};

// A key in key text form: one character for an ordinary key, or "\0" plus the PC scan code for
// an extended key (F2 is "\0\x3c"). `close` is the user ending the program from outside
// (window closed, SIGINT, SIGTERM): it ends the program at once, from any screen.
struct InputEvent {
  enum class Kind { key, close };
  Kind kind = Kind::key;
  std::string key;

  static InputEvent key_text(std::string text) { return {Kind::key, std::move(text)}; }
  static InputEvent close_request() { return {Kind::close, {}}; }
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows `image` until the next call. Called by the screen services when what is visible has
  // changed and the program next waits or flips pages, so one burst of drawing is one frame.
  virtual void present(const Image& image) = 0;

  // The oldest input event that has arrived and not been taken, without waiting. Called by the
  // event loop at every step boundary, to collect what came while the program worked.
  virtual std::optional<InputEvent> poll_input() = 0;

  // The monotonic time. Called by the pause service to set deadlines.
  virtual HostTime now() const = 0;

  // Seconds since local midnight, to hundredths at least. Called when the random numbers are
  // seeded.
  virtual double seconds_since_midnight() const = 0;

  // A short tone: a key was dropped because a buffer or a line is full.
  virtual void beep() = 0;

  // What the coming waits act on, until the next call, which may reuse the choices' storage
  // (their texts may change with it). Called by the trainer whenever that changes, before it
  // waits. A host with only a keyboard needs it only to show the progress.
  virtual void hint_wait(const WaitHint& hint) { static_cast<void>(hint); }
};

// A host that drives the trainer from a loop of its own, blocking its thread between events:
// the window and the headless host (see run_to_end in app/trainer.h).
class BlockingHost : public Host {
 public:
  // Returns the next input event, blocking until `deadline` at the most; without a deadline,
  // until an event arrives. A deadline not after now() only collects what has already arrived.
  virtual std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) = 0;

  std::optional<InputEvent> poll_input() override { return wait_for_input(now()); }
};

}  // namespace kerbwise
