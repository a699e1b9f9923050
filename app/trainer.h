#pragma once

// The quiz flow: start-up, title and menu, test mode, review mode, restart and quit.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/state.h"
#include "app/wait_tables.h"
#include "platform/event_loop.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/random_source.h"
#include "platform/screen.h"
#include "platform/task.h"
#include "platform/tone_sequencer.h"

namespace kerbwise {

// Where the trainer stands each time it hands control back to its host.
struct TrainerWait {
  bool ended = false;  // the quit routine has run and `exit_status` is the program's
  // While not ended: resume it by then with no event, or at the next input event before; with
  // no deadline, at the next input event.
  std::optional<HostTime> deadline;
  int exit_status = 0;
};

// The program, stepped by its host: it runs until it waits for input and returns; the host
// resumes it with what arrived. Each screen is a coroutine that reads as its step list, with a
// co_await at each wait and pause, and returns the screen that follows; `session` alone decides
// what runs next. The quit (F2 at a step boundary, the window closed) is an exception of the
// core's own, caught by `session`: it ends whatever was running, even a picture half drawn, by
// ending the frames of its coroutines, and every start begins afresh.
class Trainer {
 public:
  explicit Trainer(Host& host);
  Trainer(const Trainer&) = delete;
  Trainer& operator=(const Trainer&) = delete;

  // Runs the program from its start-up sequence until it first waits.
  TrainerWait start();
  // Resumes the waiting program with `event`, or with none once its deadline has passed (or
  // just to look again: a wait whose deadline is still ahead goes on waiting); returns at its
  // next wait, or when the quit routine has ended it. Exceptions of the host pass through.
  TrainerWait resume(std::optional<InputEvent> event);
  bool started() const { return session_started_; }
  // Where the started program stands now.
  TrainerWait where();

  const State& state() const { return state_; }
  const Screen& screen() const { return screen_; }
  const EventLoop& events() const { return events_; }
  // See EventLoop::set_step_observer.
  void set_step_observer(std::function<void()> observer) {
    events_.set_step_observer(std::move(observer));
  }
  // Restarts since start().
  std::int64_t restarts() const { return restarts_; }

 private:
  // The screens, in the order a session meets them; each returns the one that follows.
  enum class Next { startup, menu, test, questions, result, review, restart, quit };
  // Thrown at a step boundary when the user ends the program (F2, the window closed).
  struct QuitRequested {};

  Task<int> session();
  Task<Next> run_screen(Next next);
  Task<Next> startup_sequence();
  Task<Next> menu_loop();
  Task<Next> instructions_screen();
  Task<Next> question_loop();
  Task<> answer_list();
  Task<Next> result_screen();
  Task<Next> review_mode();
  [[noreturn]] void quit_routine();
  void show_sign(int sign_index);
  void empty_line();
  // Tells the host what the coming waits act on: `rows` is the wait's table.
  void offer(WaitHint::Kind kind, WaitHint::Scene scene, std::span<const WaitRow> rows = {},
             Progress progress = {});
  TestProgress test_progress() const;
  // The row of the current wait's table that `key_text` takes, if any.
  const WaitRow* row_for(std::string_view key_text) const;
  // The screen that the row taken leads to; none for an answer, or no row: the caller's.
  static std::optional<Next> next_for(const WaitRow* row);

  Host& host_;
  // The screen reports its steps to the event loop, which presents the screen before it waits.
  // The screen is made first and is given the loop's address; it takes no step until start().
  Screen screen_;
  EventLoop events_;
  Keyboard keyboard_;
  ToneSequencer tones_;
  RandomSource random_;
  State state_;
  std::int64_t restarts_ = 0;
  // The answer letters by the rows that show them, and Esc: the table of the answer wait,
  // filled as the list prints.
  std::array<WaitRow, kSignCount + 1> answer_rows_{};
  // The current wait's table, and the choices of the hint made from it.
  std::span<const WaitRow> rows_;
  std::vector<WaitHint::Choice> hint_choices_;
  // Last, so that its frames end before anything they use.
  bool session_started_ = false;
  Task<int> session_;
};

// Drives `trainer` on a host that blocks between events, from its start (or from where it
// waits) until the quit routine ends it; returns the exit status, which is always 0.
// Exceptions of the host pass through.
int run_to_end(Trainer& trainer, BlockingHost& host);

}  // namespace kerbwise
