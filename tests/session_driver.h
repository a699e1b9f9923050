#pragma once

// A learner who knows every sign, for long runs on the headless host: it tells the screens
// that wait for a key apart by the trainer's state alone (no text is read back, so it costs
// next to nothing) and follows a plan of what to do after each start.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"
#include "signs/signs.h"

namespace kerbwise::testing {

// What the learner does from the menu until the next restart.
enum class Round {
  review_stopped,  // R, then Esc during the first slide
  test_stopped,    // T, a name, then Esc at the first answer wait
  whole_test,      // T, a name, 21 right answers (after the planned misses), then Y
  whole_review,    // R and no key: all 22 slides, then the restart at the end of the show
};

class SessionDriver {
 public:
  // `plan(start)` is the round to play after start number `start` (0 for the first start);
  // nothing means quit: Q at the menu, or N at the Try Again prompt of the round before.
  using Plan = std::function<std::optional<Round>(std::int64_t start)>;

  SessionDriver(HeadlessHost& host, const Trainer& trainer, Plan plan)
      : host_(host), trainer_(trainer), plan_(std::move(plan)) {
    host_.on_idle([this] { act(); });
  }

  // Runs at the menu, before the learner acts, with the number of restarts so far.
  std::function<void(std::int64_t restarts)> on_menu;
  std::string name = "Ann";
  // Wrong answers typed at the start of every whole test, before any right one.
  int misses_per_test = 0;

  std::int64_t tests_completed() const { return tests_completed_; }

 private:
  void act() {
    const Screen& screen = trainer_.screen();
    const State& state = trainer_.state();
    if (screen.visible_page() == 0) {
      // The title leaves the cursor at row 10, column 1; the name prompt stands below it.
      if (screen.cursor() == TextCursor{10, 1}) {
        at_menu();
      } else {
        host_.type(name + static_cast<char>(key::enter));
      }
    } else if (state.right_count == 21) {
      ++tests_completed_;
      host_.press(plan_(trainer_.restarts() + 1) ? "y" : "n");
    } else if (round_ == Round::test_stopped) {
      host_.press(std::string(1, key::esc));
    } else if (state.miss_count < misses_per_test) {
      host_.press("@");
    } else {
      host_.press(std::string(1, answer_letter(state.current_sign)));
    }
  }

  void at_menu() {
    if (on_menu) on_menu(trainer_.restarts());
    round_ = plan_(trainer_.restarts());
    if (!round_) {
      host_.press("q");
      return;
    }
    switch (*round_) {
      case Round::review_stopped:
        host_.press("r");
        host_.press(std::string(1, key::esc), Timing::when_waiting());
        break;
      case Round::whole_review:
        host_.press("r");
        break;
      case Round::test_stopped:
      case Round::whole_test:
        host_.press("t");
        break;
    }
  }

  HeadlessHost& host_;
  const Trainer& trainer_;
  Plan plan_;
  std::optional<Round> round_;
  std::int64_t tests_completed_ = 0;
};

}  // namespace kerbwise::testing
