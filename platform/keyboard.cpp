#include "platform/keyboard.h"

#include <exception>
#include <utility>

#include "platform/line_editor.h"
#include "platform/typed_line_view.h"

namespace kerbwise {

namespace {

// Marks a service call as running, so that step boundaries inside it wait for its end.
class RunningService {
 public:
  explicit RunningService(int& depth) : depth_(depth) { ++depth_; }
  ~RunningService() { --depth_; }
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

 private:
  int& depth_;
};

}  // namespace

Keyboard::Keyboard(Host& host, Screen& screen) : host_(host), screen_(screen) {}

bool Keyboard::wait_for_input(std::optional<HostTime> deadline) {
  screen_.present_if_changed();
  return take_input(deadline);
}

bool Keyboard::take_input(std::optional<HostTime> deadline) {
  std::optional<InputEvent> event = host_.wait_for_input(deadline);
  if (!event) return false;
  route(std::move(*event));
  return true;
}

void Keyboard::route(InputEvent event) {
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

void Keyboard::step_boundary() {
  if (running_services_ > 0) return;
  if (step_observer_) step_observer_();
  while (take_input(host_.now())) {
  }
  if (f2_state_ == TrapState::pending) {
    f2_state_ = TrapState::armed;
    if (f2_handler_) f2_handler_();
  }
}

KeyText Keyboard::read_key(KeyWait wait) {
  step_boundary();
  RunningService running(running_services_);
  if (wait == KeyWait::until_pressed) {
    while (buffer_.size() == 0 && !f2_pending()) wait_for_input(std::nullopt);
  }
  return buffer_.pop().value_or(KeyText{});
}

void Keyboard::clear_key_traps() {
  step_boundary();
  f2_state_ = TrapState::off;
  f2_handler_ = nullptr;
}

void Keyboard::arm_f2_trap(std::function<void()> handler) {
  step_boundary();
  f2_handler_ = std::move(handler);
  f2_state_ = TrapState::armed;
}

void Keyboard::pause_for(HostTime length) {
  const HostTime deadline = host_.now() + length;
  RunningService running(running_services_);
  while (host_.now() < deadline) wait_for_input(deadline);
}

std::string Keyboard::read_line(std::string_view prompt) {
  step_boundary();
  RunningService running(running_services_);
  for (;;) {
    screen_.print_text(std::string(prompt) + "? ", LineEnding::stay);
    const std::string line = edit_line();
    if (std::optional<std::string> item = take_item(line)) {
      screen_.new_line();
      return *item;
    }
    screen_.new_line();
    screen_.print_text("Redo from start", LineEnding::new_line);
  }
}

std::string Keyboard::edit_line() {
  LineEditor editor;
  TypedLineView view(screen_);
  view.show(editor, true);
  for (;;) {
    while (buffer_.size() == 0) wait_for_input(std::nullopt);
    switch (editor.press(*buffer_.pop())) {
      case LineEditor::Outcome::refused:
        host_.beep();
        break;
      case LineEditor::Outcome::ignored:
        break;
      case LineEditor::Outcome::edited:
        view.show(editor, true);
        break;
      case LineEditor::Outcome::entered:
        view.show(editor, false);
        view.finish(editor);
        return editor.text();
    }
  }
}

}  // namespace kerbwise
