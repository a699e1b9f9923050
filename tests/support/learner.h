#pragma once

// The one scripted learner of the tests, the soak, the benchmark and the fuzzer: a learner who
// knows every sign and plays whatever screen waits for a key, following a plan of what to do
// after each start. It tells the screens apart in one of two ways: by reading back the rows that
// set them apart, as a glance at the screen would, or, where a long run must be cheap, by the
// trainer's state alone. Both feed the same decisions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"

namespace kerbwise::testing {

// The screens that wait for a key.
enum class Waiting { menu, name_prompt, answers, try_again, unknown };

// Which screen waits, from the trainer's state alone; costs next to nothing.
Waiting waiting_by_state(const Trainer& trainer);

// The answer letter of the sign being asked, as its key text.
KeyText right_answer(const State& state, bool lower_case = false);

// What the learner does from the menu until the next restart.
enum class Round {
  review_stopped,  // R, then Esc during the first slide
  test_stopped,    // T, a name, then Esc at the first answer wait
  whole_test,      // T, a name, 21 right answers (after the planned misses), then Y or N
  whole_review,    // R and no key: all 22 slides, then the restart at the end of the show
  stay,            // no key at all: the trainer waits, and the run ends there
};

class Learner {
 public:
  enum class Eyes { sight, state };
  // `plan(start)` is the round to play after start number `start` (0 for the first start);
  // nothing means quit: `quit_at_menu` at the menu, or `quit_at_try_again` at the Try Again
  // prompt of the round before.
  using Plan = std::function<std::optional<Round>(std::int64_t start)>;

  Learner(HeadlessHost& host, const Trainer& trainer, Plan plan, Eyes eyes = Eyes::sight);

  // One whole test, then the quit at Try Again.
  static Plan one_test();

  std::string name = "Ann";
  // Wrong answers at the start of every whole test, before any right one: `wrong_keys` in turn.
  int misses_per_test = 0;
  std::vector<KeyText> wrong_keys = {"@"};
  bool lower_case = false;
  // Keys (in the notation of keys()) typed during the verdict of the 21st right answer.
  std::string after_last_answer;
  std::string quit_at_menu = "q";
  std::string quit_at_try_again = "n";
  // Runs at every waiting screen before the learner acts, with the number of restarts so far.
  std::function<void(Waiting screen, std::int64_t start)> on_screen;

  std::int64_t tests_completed() const { return tests_completed_; }

 private:
  void act();
  void at_menu(std::int64_t start);
  void answer();

  HeadlessHost& host_;
  const Trainer& trainer_;
  Plan plan_;
  Eyes eyes_;
  std::optional<Round> round_;
  std::int64_t tests_completed_ = 0;
};

}  // namespace kerbwise::testing
