#pragma once

// The quiz flow: start-up, title and menu, test mode, review mode, restart and quit.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "app/state.h"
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
  const Keyboard& keyboard() const { return keyboard_; }
  // See Keyboard::set_step_observer.
  void set_step_observer(std::function<void()> observer) {
    keyboard_.set_step_observer(std::move(observer));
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

  Host& host_;
  Screen screen_;
  Keyboard keyboard_;
  ToneSequencer tones_;
  RandomSource random_;
  State state_;
  std::int64_t restarts_ = 0;
  // The answer letters by the rows that show them, and Esc: the hint of the answer wait.
  std::array<WaitHint::Choice, kSignCount + 1> answer_choices_{};
};

}  // namespace kerbwise
