#pragma once

// The keyboard service: takes every event the host delivers and routes it, to the F2 trap or
// into the type-ahead buffer, at step boundaries, in key reads, in the name prompt and during
// pauses. The trap lives here because it is one mechanism with the step boundary: a key makes
// it pending, and only the next boundary outside a running service call may act on it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host.h"
#include "platform/key_text.h"
#include "platform/screen.h"
#include "platform/type_ahead_buffer.h"

namespace kerbwise {

enum class KeyWait {
  none,           // yield empty text at once when no key is waiting
  until_pressed,  // block until a key is waiting or the F2 trap is pending
};

class Keyboard {
 public:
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
  // Runs at every step boundary outside a service call, before it collects what has arrived,
  // whether a screen operation or a service makes it: scripted runs count boundaries here to
  // deliver a key at a given step, whatever host calls lie between.
  void set_step_observer(std::function<void()> observer) { step_observer_ = std::move(observer); }
  // Collects keys for `length` from now, without step boundaries: the body of a pause.
  void pause_for(HostTime length);

  bool f2_pending() const { return f2_state_ == TrapState::pending; }
  int keys_waiting() const { return buffer_.size(); }

 private:
  enum class TrapState { off, armed, pending };

  // Waits for input until `deadline` and routes every event; false once the deadline passed.
  // A step boundary only collects (the deadline is now) and shows nothing.
  bool take_input(std::optional<HostTime> deadline);
  // take_input for a wait that lets time pass (a pause, a key wait): first hands the host what
  // is visible, since that is what the user sees while the program waits.
  bool wait_for_input(std::optional<HostTime> deadline);
  void route(InputEvent event);
  std::string edit_line();

  Host& host_;
  Screen& screen_;
  TypeAheadBuffer buffer_;
  TrapState f2_state_ = TrapState::off;
  std::function<void()> f2_handler_;
  std::function<void()> close_handler_;
  std::function<void()> step_observer_;
  int running_services_ = 0;
};

}  // namespace kerbwise
