#pragma once

// The quiz flow: start-up, title and menu, test mode, review mode, restart and quit.

#include <array>
#include <cstdint>
#include <functional>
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
#include "platform/tone_sequencer.h"

namespace kerbwise {

class Trainer {
 public:
  explicit Trainer(Host& host);
  Trainer(const Trainer&) = delete;
  Trainer& operator=(const Trainer&) = delete;

  // Runs the program from its start-up sequence until the quit routine ends it, and returns the
  // exit status, which is always 0. Exceptions of the host pass through.
  int run();

  const State& state() const { return state_; }
  const Screen& screen() const { return screen_; }
  const EventLoop& events() const { return events_; }
  // See EventLoop::set_step_observer.
  void set_step_observer(std::function<void()> observer) {
    events_.set_step_observer(std::move(observer));
  }
  // Restarts since run() began.
  std::int64_t restarts() const { return restarts_; }

 private:
  enum class Exit { restart, quit };
  struct Abandon {
    Exit exit;
  };

  [[noreturn]] void startup_sequence();
  [[noreturn]] void menu_loop();
  [[noreturn]] void instructions_screen();
  [[noreturn]] void question_loop();
  void answer_list();
  [[noreturn]] void result_screen();
  [[noreturn]] void review_mode();
  [[noreturn]] void restart();
  [[noreturn]] void quit_routine();
  void show_sign(int sign_index);
  void empty_line();
  // Tells the host what the coming waits act on: `rows` is the wait's table.
  void offer(WaitHint::Kind kind, WaitHint::Scene scene, std::span<const WaitRow> rows = {},
             Progress progress = {});
  TestProgress test_progress() const;
  // The row of the current wait's table that `key_text` takes, if any.
  const WaitRow* row_for(std::string_view key_text) const;
  // Does what the row taken says; an answer, or no row, is the caller's.
  void act_on(const WaitRow* row);

  Host& host_;
  // The screen reports its steps to the event loop, which presents the screen before it waits.
  // The screen is made first and is given the loop's address; it takes no step until run().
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
};

}  // namespace kerbwise
