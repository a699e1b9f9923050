/*
 * Moves host input to the type-ahead buffer, the F2 trap or the close handler. Events come in two
 * ways, polled in step_boundary() or handed to resume(), and both end in route(). F2 only becomes
 * pending there; its handler runs at a step boundary with no service running.
 */
#include "platform/event_loop.h"

#include <exception>
#include <utility>

namespace kerbwise {

EventLoop::EventLoop(Host& host, Screen& screen) : host_(host), screen_(screen) {}

EventLoop::InputWait EventLoop::wait_for_input(std::optional<HostTime> deadline) {
  screen_.present_if_changed();
  return InputWait(*this, deadline);
}

void EventLoop::resume(std::optional<InputEvent> event) {
  arrived_ = std::move(event);
  // Emptied before the task runs, since the task may wait again inside this call and store a new
  // resume point.
  std::exchange(resume_point_, {}).resume();
}

bool EventLoop::route_arrived() {
  std::optional<InputEvent> event = std::exchange(arrived_, std::nullopt);
  if (!event) return false;
  route(std::move(*event));
  return true;
}

void EventLoop::route(InputEvent event) {
  if (event.kind == InputEvent::Kind::close) {
    if (close_handler_) close_handler_();
    std::terminate();  // a close handler leaves the program; nothing can resume here
  }
  if (event.key.empty()) return;
  if (f2_state_ != TrapState::off && is_f2(event.key)) {
    f2_state_ = TrapState::pending;
    return;
  }
  if (!buffer_.push(std::move(event.key))) host_.beep();
}

void EventLoop::step_boundary() {
  if (running_services_ > 0) return;
  if (step_observer_) step_observer_();
  while (std::optional<InputEvent> event = host_.poll_input()) route(std::move(*event));
  if (f2_state_ == TrapState::pending) {
    // Armed again before the call, so a step boundary inside the handler does not run it a second
    // time for the same key.
    f2_state_ = TrapState::armed;
    if (f2_handler_) f2_handler_();
  }
}

void EventLoop::clear_key_traps() {
  step_boundary();
  f2_state_ = TrapState::off;
  f2_handler_ = nullptr;
}

void EventLoop::arm_f2_trap(std::function<void()> handler) {
  step_boundary();
  f2_handler_ = std::move(handler);
  f2_state_ = TrapState::armed;
}

Task<> EventLoop::pause_for(HostTime length) {
  // Fixed once, so keys arriving meanwhile do not lengthen the pause.
  const HostTime deadline = host_.now() + length;
  RunningService running(*this);
  while (host_.now() < deadline) co_await wait_for_input(deadline);
}

}  // namespace kerbwise
