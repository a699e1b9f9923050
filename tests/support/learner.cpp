/*
 * Plays the learner: the constructor hooks act() to the host's idle call, and each call works out
 * which screen is waiting and scripts the keys for it. The plan picks the round at the menu and,
 * at Try Again, whether another follows; round_ carries the choice from at_menu() to answer().
 * Apart from round_ and the count of finished tests, progress is read from the trainer each time
 * rather than kept here.
 */
#include "tests/support/learner.h"

#include <utility>

#include "signs/catalogue.h"
#include "tests/support/key_notation.h"
#include "tests/support/screen_reading.h"

namespace kerbwise::testing {

namespace {

constexpr std::string_view kMenuRow = "(T)est or (R)eview or (Q)uit?";
constexpr std::string_view kFirstAnswer = "          A) SCHOOL ZONE";
constexpr std::string_view kTryAgain = "Try Again? (Y/N)";
// Where the title leaves the cursor; the name prompt stands below it.
constexpr TextCursor kCursorAtMenu{10, 1};

// From the rows that tell the screens apart: the title's menu row, the name prompt, the first
// entry of the answer list, the Try Again prompt.
Waiting waiting_by_sight(const Trainer& trainer) {
  const Image image = trainer.screen().visible_image();
  const auto row = [&](int n) { return text_row(image.pixels, image.width, n); };
  if (row(1) == kFirstAnswer) return Waiting::answers;
  if (row(9) == kMenuRow && trainer.screen().visible_page() == 0) return Waiting::menu;
  if (row(11).starts_with("YOUR NAME?")) return Waiting::name_prompt;
  if (row(3).starts_with(kTryAgain) || row(4).starts_with(kTryAgain)) return Waiting::try_again;
  return Waiting::unknown;
}

}  // namespace

// Never answers unknown: a screen other than the four is taken for one of them. On page 0 the
// cursor decides; elsewhere a right_count of 21 means the test is over.
Waiting waiting_by_state(const Trainer& trainer) {
  const Screen& screen = trainer.screen();
  if (screen.visible_page() == 0) {
    return screen.cursor() == kCursorAtMenu ? Waiting::menu : Waiting::name_prompt;
  }
  return trainer.state().right_count == 21 ? Waiting::try_again : Waiting::answers;
}

KeyText right_answer(const State& state, bool lower_case) {
  const char letter = answer_letter(state.current_sign);
  return KeyText(1, lower_case ? static_cast<char>(letter - 'A' + 'a') : letter);
}

Learner::Learner(HeadlessHost& host, const Trainer& trainer, Plan plan, Eyes eyes)
    : host_(host), trainer_(trainer), plan_(std::move(plan)), eyes_(eyes) {
  // The callback holds `this`, so the learner must stay in place for as long as the host may call
  // it.
  host_.on_idle([this] { act(); });
}

Learner::Plan Learner::one_test() {
  return [](std::int64_t start) {
    return start == 0 ? std::optional(Round::whole_test) : std::nullopt;
  };
}

void Learner::act() {
  const Waiting screen =
      eyes_ == Eyes::sight ? waiting_by_sight(trainer_) : waiting_by_state(trainer_);
  const std::int64_t start = trainer_.restarts();
  if (on_screen) on_screen(screen, start);
  switch (screen) {
    case Waiting::menu:
      at_menu(start);
      break;
    case Waiting::name_prompt:
      host_.type(name);
      host_.press(KeyText(1, key::enter));
      break;
    case Waiting::answers:
      answer();
      break;
    case Waiting::try_again: {
      ++tests_completed_;
      // Only looks ahead: after "y", at_menu() asks the plan again with the restart count it finds
      // then, so a plan should answer the same start the same way each time.
      const std::optional<Round> next = plan_(start + 1);
      if (!next) {
        type_keys(host_, quit_at_try_again);
      } else if (*next != Round::stay) {
        host_.press("y");
      }
      break;
    }
    case Waiting::unknown:
      break;  // nothing typed: the run ends waiting
  }
}

void Learner::at_menu(std::int64_t start) {
  round_ = plan_(start);
  if (!round_) {
    type_keys(host_, quit_at_menu);
    return;
  }
  switch (*round_) {
    case Round::review_stopped:
      host_.press("r");
      host_.press(KeyText(1, key::esc), Timing::when_waiting());
      break;
    case Round::whole_review:
      host_.press("r");
      break;
    case Round::test_stopped:
    case Round::whole_test:
      host_.press("t");
      break;
    case Round::stay:
      break;
  }
}

void Learner::answer() {
  const State& state = trainer_.state();
  if (round_ == Round::test_stopped) {
    host_.press(KeyText(1, key::esc));
    return;
  }
  // The trainer's own miss count picks the next wrong key: with 3 misses and 2 keys the picks are
  // 0, 1, 0. The empty check also keeps the remainder from dividing by zero.
  if (state.miss_count < misses_per_test && !wrong_keys.empty()) {
    host_.press(wrong_keys[static_cast<std::size_t>(state.miss_count) % wrong_keys.size()]);
    return;
  }
  host_.press(right_answer(state, lower_case));
  // With 20 right so far, the answer just scripted is the 21st.
  if (state.right_count == 20) {
    for (KeyText& k : keys(after_last_answer)) host_.press(std::move(k), Timing::when_waiting());
  }
}

}  // namespace kerbwise::testing
