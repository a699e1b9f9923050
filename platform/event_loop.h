#pragma once

// The program's event loop: takes every event the host delivers and routes it, the close
// request to its handler, F2 to its trap, other keys into the type-ahead buffer; owns the step
// boundary, where what has arrived is collected and a pending F2 is acted on; and runs the
// waits, which first hand the host what is visible. The trap lives here because it is one
// mechanism with the step boundary: a key makes it pending, and only the next boundary outside
// a running service call may act on it.

#include <functional>
#include <optional>
#include <utility>

#include "platform/host.h"
#include "platform/key_text.h"
#include "platform/screen.h"
#include "platform/step_listener.h"
#include "platform/type_ahead_buffer.h"

namespace kerbwise {

class EventLoop final : public StepListener {
 public:
  // Presents `screen` before every wait. The screen reports its steps here when it is made
  // with this loop as its listener.
  EventLoop(Host& host, Screen& screen);

  void clear_key_traps();
  void arm_f2_trap(std::function<void()> handler);
  // Runs when the user ends the program from outside; it must not return.
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

  // Collects what has arrived, then runs the F2 handler if F2 is pending. Does nothing while a
  // service call is running: a pause or a line being typed is finished first.
  void step_boundary() override;
  // Runs at every step boundary outside a service call, before it collects what has arrived,
  // whether a screen operation or a service makes it: scripted runs count boundaries here to
  // deliver a key at a given step, whatever host calls lie between.
  void set_step_observer(std::function<void()> observer) { step_observer_ = std::move(observer); }
  // Collects keys for `length` from now, without step boundaries: the body of a pause.
  void pause_for(HostTime length);

  // Shows what is visible, then waits for input until `deadline` (without one, until an event
  // arrives) and routes it; false once the deadline passed.
  bool wait_for_input(std::optional<HostTime> deadline);
  // The oldest key of the type-ahead buffer, if one waits.
  std::optional<KeyText> take_key() { return buffer_.pop(); }
  // A key was refused (a line full): the user hears it.
  void refuse_key() { host_.beep(); }

  bool f2_pending() const { return f2_state_ == TrapState::pending; }
  int keys_waiting() const { return buffer_.size(); }

  // Marks a service call as running for its lifetime, so that step boundaries inside it wait
  // for its end.
  class RunningService {
   public:
    explicit RunningService(EventLoop& loop) : loop_(loop) { ++loop_.running_services_; }
    ~RunningService() { --loop_.running_services_; }
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;

   private:
    EventLoop& loop_;
  };

 private:
  enum class TrapState { off, armed, pending };

  // Waits for input until `deadline` and routes every event; false once the deadline passed.
  // A step boundary only collects (the deadline is now) and shows nothing.
  bool take_input(std::optional<HostTime> deadline);
  void route(InputEvent event);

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
