#pragma once

// The program's event loop: takes every event the host delivers and routes it, the close
// request to its handler, F2 to its trap, other keys into the type-ahead buffer; owns the step
// boundary, where what has arrived is collected and a pending F2 is acted on; and runs the
// waits, which first hand the host what is visible. The trap lives here because it is one
// mechanism with the step boundary: a key makes it pending, and only the next boundary outside
// a running service call may act on it.
//
// The loop never blocks: a wait suspends the task that awaits it and keeps its resume point,
// and the host resumes it (resume) with the event that arrived or once the deadline has passed.

#include <functional>
#include <optional>
#include <utility>

#include "platform/coroutine.h"
#include "platform/host.h"
#include "platform/key_text.h"
#include "platform/screen.h"
#include "platform/step_listener.h"
#include "platform/task.h"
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
  Task<> pause_for(HostTime length);

  // Awaiting it waits for input until its deadline (without one, until an event arrives) and
  // routes what came; it yields false once the deadline passed.
  class InputWait {
   public:
    InputWait(EventLoop& loop, std::optional<HostTime> deadline)
        : loop_(loop), deadline_(deadline) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(coroutine_handle<> waiting) noexcept {
      loop_.resume_point_ = waiting;
      loop_.wait_deadline_ = deadline_;
    }
    bool await_resume() { return loop_.route_arrived(); }

   private:
    EventLoop& loop_;
    std::optional<HostTime> deadline_;
  };
  // Shows what is visible, then waits as InputWait says.
  InputWait wait_for_input(std::optional<HostTime> deadline);

  // Whether a task waits for input, and until when (none: until an event arrives).
  bool waiting() const { return static_cast<bool>(resume_point_); }
  std::optional<HostTime> wait_deadline() const { return wait_deadline_; }
  // Resumes the waiting task with `event`, or with none once its deadline has passed; returns
  // when a task next waits or the outermost one has ended.
  void resume(std::optional<InputEvent> event);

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

  // Routes what the host resumed the waiting task with; false for none.
  bool route_arrived();
  void route(InputEvent event);

  Host& host_;
  Screen& screen_;
  TypeAheadBuffer buffer_;
  TrapState f2_state_ = TrapState::off;
  std::function<void()> f2_handler_;
  std::function<void()> close_handler_;
  std::function<void()> step_observer_;
  int running_services_ = 0;
  coroutine_handle<> resume_point_;
  std::optional<HostTime> wait_deadline_;
  std::optional<InputEvent> arrived_;
};

// Runs `task` to its end on a host that blocks between events, resuming it with each event:
// how a service runs without the trainer, in its tests and measurements.
template <typename T>
T run_blocking(Task<T> task, EventLoop& loop, BlockingHost& host) {
  task.start();
  while (!task.done()) loop.resume(host.wait_for_input(loop.wait_deadline()));
  return task.result();
}

}  // namespace kerbwise
