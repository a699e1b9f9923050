/*
 * Runs the quiz as a chain of coroutines: `session` loops, `run_screen` awaits one screen, and the
 * `Next` it returns picks the screen after it. Screens suspend in key reads and tone pauses;
 * `resume` passes the event to the event loop, and `where` then reports the new deadline or the
 * exit status. `offer` stores a wait's table and tells the host of it, and `row_for` and
 * `next_for` act on the key from that same table, so a screen offers its rows before it looks up a
 * reply. Scores, names and the last reply are shared through `state_`, which a restart replaces.
 */
#include "app/trainer.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>

#include "app/wait_tables.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

// This must stay at or below `kSignCount`, which is 22: each right answer marks one sign, and
// `question_loop` ends only when the count reaches this number.
constexpr int kRightAnswersToFinish = 21;
// The results of these reads are dropped without a look at the wait's table, so an Esc among them
// does not stop the test.
constexpr int kDiscardedKeys = 12;
constexpr std::string_view kOneSecond = "mfp1";
constexpr std::string_view kTwoSeconds = "mfp1p1";

using Effect = WaitHint::Effect;
using Kind = WaitHint::Kind;
using Scene = WaitHint::Scene;
using Act = WaitRow::Act;
using wait_tables::kEscRow;
using wait_tables::kMenuRows;
using wait_tables::kReviewRows;
using wait_tables::kTryAgainRows;

}  // namespace

Trainer::Trainer(Host& host)
    : host_(host),
      screen_(host, &events_),
      events_(host, screen_),
      keyboard_(events_, screen_),
      tones_(events_) {
  events_.set_close_handler([this] { quit_routine(); });
}

// The task is stored in the member before it first runs, so the trainer owns the session's frame
// from the first step on.
TrainerWait Trainer::start() {
  session_ = session();
  session_started_ = true;
  session_.start();
  return where();
}

TrainerWait Trainer::resume(std::optional<InputEvent> event) {
  events_.resume(std::move(event));
  return where();
}

TrainerWait Trainer::where() {
  if (session_.done()) return {.ended = true, .deadline = {}, .exit_status = session_.result()};
  return {.ended = false, .deadline = events_.wait_deadline(), .exit_status = 0};
}

// A trainer that has already started is picked up at its present wait, not started over.
int run_to_end(Trainer& trainer, BlockingHost& host) {
  TrainerWait wait = trainer.started() ? trainer.where() : trainer.start();
  while (!wait.ended) wait = trainer.resume(host.wait_for_input(wait.deadline));
  return wait.exit_status;
}

// What runs next is decided here alone: each screen returns the one that follows. A quit
// thrown at a step boundary ends the running screen, even a picture half drawn, with the
// frames of everything it awaited.
Task<int> Trainer::session() {
  Next next = Next::startup;
  while (next != Next::quit) {
    try {
      next = co_await run_screen(next);
    } catch (const QuitRequested&) {
      next = Next::quit;
    }
    // Counted as the request arrives, before the restart itself runs, so a quit during the new
    // start-up still leaves it counted.
    if (next == Next::restart) ++restarts_;
  }
  // The quit routine's own steps. A second F2 now would only start them again.
  screen_.report_steps_to(nullptr);
  // With no rows given, the table of the screen that was cut off is dropped before the closing
  // steps.
  offer(Kind::none, Scene::ended);
  screen_.set_text_mode();
  screen_.set_text_width(80);
  screen_.clear_screen();
  screen_.present_if_changed();
  co_return 0;
}

Task<Trainer::Next> Trainer::run_screen(Next next) {
  switch (next) {
    case Next::restart:
      // The fresh state also takes the name text position back to zero. Without that,
      // `load_sign_table` would read on past the last record and fill the table with empty names.
      state_ = State{};
      events_.clear_key_traps();
      tones_.reset();
      co_return co_await startup_sequence();
    case Next::startup:
      co_return co_await startup_sequence();
    case Next::menu:
      co_return co_await menu_loop();
    case Next::test:
      co_return co_await instructions_screen();
    case Next::questions:
      co_return co_await question_loop();
    case Next::result:
      co_return co_await result_screen();
    case Next::review:
      co_return co_await review_mode();
    case Next::quit:
      break;
  }
  // `session` leaves its loop on quit before calling here, so this return just completes the
  // switch.
  co_return Next::quit;
}

void Trainer::quit_routine() {
  throw QuitRequested{};
}

void Trainer::empty_line() {
  screen_.print_text("", LineEnding::new_line);
}

// `rows` is kept as a span, not copied, so the table must outlive the wait; the callers pass
// constant tables or `answer_rows_`. The choices are copied in row order, which `row_for` relies
// on.
void Trainer::offer(WaitHint::Kind kind, WaitHint::Scene scene, std::span<const WaitRow> rows,
                    Progress progress) {
  // The size of the largest table, the same in every hint: here the answer list, with 22 letters
  // and Esc, makes 23.
  static constexpr int kMostChoices = static_cast<int>(
      std::max({std::size(kMenuRows), std::size(kReviewRows), std::size(kTryAgainRows),
                std::tuple_size_v<decltype(answer_rows_)>}));
  rows_ = rows;
  hint_choices_.clear();
  for (const WaitRow& row : rows) hint_choices_.push_back(row.choice);
  host_.hint_wait({kind, scene, hint_choices_, progress, kMostChoices});
}

// The second number is tries, not misses: 5 right and 2 missed give 5, 7 and 21.
TestProgress Trainer::test_progress() const {
  return {state_.right_count, state_.right_count + state_.miss_count, kRightAnswersToFinish};
}

// The choice found points into `hint_choices_`, so its distance from the start is also the index
// of its row in `rows_`.
const WaitRow* Trainer::row_for(std::string_view key_text) const {
  const WaitHint hint{.choices = hint_choices_};
  const WaitHint::Choice* choice = hint.choice_for(key_text);
  return choice == nullptr ? nullptr
                           : &rows_[static_cast<std::size_t>(choice - hint_choices_.data())];
}

// An answer row gives no screen, just as a missing row does; `question_loop` tells the two apart
// by the row pointer.
std::optional<Trainer::Next> Trainer::next_for(const WaitRow* row) {
  if (row == nullptr) return std::nullopt;
  switch (row->act) {
    case Act::take_test:
      return Next::test;
    case Act::take_review:
      return Next::review;
    case Act::quit:
      return Next::quit;
    case Act::restart:
      return Next::restart;
    case Act::answer:
      break;
  }
  return std::nullopt;
}

Task<Trainer::Next> Trainer::startup_sequence() {
  offer(Kind::none, Scene::banner);
  events_.clear_key_traps();
  random_.seed_random(host_);
  load_sign_table(state_);
  screen_.set_graphics_mode();
  screen_.hide_key_legend();
  screen_.clear_screen();
  screen_.print_text("   KERBWISE", LineEnding::new_line);
  // Armed after `clear_key_traps`, which would remove it, and before the first pause, so that F2
  // works from the title on.
  events_.arm_f2_trap([this] { quit_routine(); });
  co_await tones_.play_tones("mft240p1");
  for (int i = 0; i < 3; ++i) empty_line();
  screen_.print_text("Press <ESC> at any time to stop.", LineEnding::new_line);
  for (int i = 0; i < 3; ++i) empty_line();
  screen_.print_text("(T)est or (R)eview or (Q)uit?", LineEnding::new_line);
  co_return Next::menu;
}

// The prompt is already on the screen from `startup_sequence`; a key outside the table changes
// nothing and the next one is read.
Task<Trainer::Next> Trainer::menu_loop() {
  offer(Kind::menu, Scene::menu, kMenuRows);
  for (;;) {
    state_.reply_key = co_await keyboard_.read_key(KeyWait::until_pressed);
    if (const std::optional<Next> next = next_for(row_for(state_.reply_key))) co_return *next;
  }
}

Task<Trainer::Next> Trainer::instructions_screen() {
  screen_.clear_screen();
  empty_line();
  screen_.tab_to(15);
  screen_.print_text("KERBWISE", LineEnding::new_line);
  empty_line();
  screen_.print_text("You will be shown road signs.", LineEnding::new_line);
  screen_.print_text("Type the letter in front of the", LineEnding::new_line);
  screen_.print_text("name of the sign.", LineEnding::new_line);
  empty_line();
  empty_line();
  screen_.print_text("Use <ESC> to stop.", LineEnding::new_line);
  empty_line();
  offer(Kind::line, Scene::name);
  state_.player_name = co_await keyboard_.read_line("YOUR NAME");
  screen_.clear_screen();
  co_return Next::questions;
}

// Clears the active page, then draws the sign out of sight on page 1 and shows it whole.
void Trainer::show_sign(int sign_index) {
  screen_.clear_screen();
  screen_.set_pages(1, 0);
  draw_sign(screen_, sign_index);
  // Page 1 is now both drawn on and shown, so the text printed after the sign appears at once.
  screen_.set_pages(1, 1);
}

Task<Trainer::Next> Trainer::question_loop() {
  for (;;) {
    offer(Kind::none, Scene::sign, {}, test_progress());
    // Signs already answered right are drawn again by lot. The loop can end because at most 20 of
    // the 22 are marked here; a missed sign stays unmarked and may return.
    do {
      // A random value of 0.5 gives pick 11 and so sign 12. The `min` holds the index at 22 should
      // the product ever reach 22.
      const int pick = static_cast<int>(random_.next_random() * kSignCount);
      state_.current_sign = 1 + std::min(pick, kSignCount - 1);
    } while (state_.answered[state_.current_sign]);
    show_sign(state_.current_sign);
    co_await tones_.play_tones(kTwoSeconds);
    co_await answer_list();
    const WaitRow* row = row_for(state_.reply_key);
    // Esc leaves here, before the reply is judged, so it counts neither as right nor as a miss.
    if (const std::optional<Next> next = next_for(row)) co_return *next;
    // A key with no row, such as a digit, makes `row` null and counts as a miss.
    const bool right = row != nullptr && row->choice.key[0] == answer_letter(state_.current_sign);
    if (right) {
      state_.answered[state_.current_sign] = true;
      screen_.clear_screen();
      empty_line();
      screen_.print_text(" GOT IT RIGHT ", LineEnding::stay);
      screen_.print_text(state_.player_name, LineEnding::new_line);
      ++state_.right_count;
    } else {
      screen_.clear_screen();
      empty_line();
      screen_.print_text("MISSED THAT ONE ", LineEnding::stay);
      screen_.print_text(state_.player_name, LineEnding::new_line);
      ++state_.miss_count;
      empty_line();
      screen_.print_text(" IT WAS <", LineEnding::stay);
      screen_.print_text(state_.SignTable[state_.current_sign], LineEnding::stay);
      screen_.print_text(" >", LineEnding::new_line);
    }
    // Offered after the counts have changed, so the progress shown includes this answer.
    offer(Kind::none, right ? Scene::right : Scene::missed, {}, test_progress());
    co_await tones_.play_tones(kTwoSeconds);
    // Tested after the pause, so the praise for the last right answer is seen before the result.
    if (state_.right_count == kRightAnswersToFinish) co_return Next::result;
  }
}

Task<> Trainer::answer_list() {
  screen_.clear_screen();
  for (int n = 1; n <= kSignCount; ++n) {
    const std::string_view letter(&sign_entry(n).answer_letter, 1);
    // The cursor row is taken before the line is printed, since the new line at its end moves the
    // cursor on.
    answer_rows_[n - 1] = {
        {letter, letter, screen_.cursor().row, Effect::none, state_.SignTable[n]}, Act::answer};
    screen_.print_text("          ", LineEnding::stay);
    screen_.print_text(letter, LineEnding::stay);
    screen_.print_text(") ", LineEnding::stay);
    screen_.print_text(state_.SignTable[n], LineEnding::new_line);
  }
  // The loop filled indexes 0 to 21; Esc takes the last one, 22. The table must be complete before
  // `offer` copies its choices.
  answer_rows_.back() = kEscRow;
  offer(Kind::answers, Scene::answers, answer_rows_, test_progress());
  // Keys typed while the sign was drawn or shown are not answers.
  for (int i = 0; i < kDiscardedKeys; ++i) co_await keyboard_.read_key();
  // An empty reply would find no row and be scored as a miss, so reading goes on until there is a
  // key.
  do {
    state_.reply_key = co_await keyboard_.read_key(KeyWait::until_pressed);
  } while (state_.reply_key.empty());
}

Task<Trainer::Next> Trainer::result_screen() {
  screen_.clear_screen();
  screen_.print_text("You needed ", LineEnding::stay);
  // Every question adds to one of the two counts, so 4 misses on the way to 21 right answers print
  // 25.
  screen_.print_number(state_.miss_count + state_.right_count);
  std::string tries_for = " tries for ";
  tries_for += std::to_string(kRightAnswersToFinish);
  tries_for += " signs.";
  screen_.print_text(tries_for, LineEnding::new_line);
  empty_line();
  screen_.print_text("Try Again? (Y/N) ", LineEnding::stay);
  screen_.print_text(state_.player_name, LineEnding::new_line);
  offer(Kind::try_again, Scene::result, kTryAgainRows, test_progress());
  for (;;) {
    state_.reply_key = co_await keyboard_.read_key(KeyWait::until_pressed);
    if (const std::optional<Next> next = next_for(row_for(state_.reply_key))) co_return *next;
  }
}

// Esc pressed at any moment of a slide waits for the slide's end, so the review takes it
// throughout.
Task<Trainer::Next> Trainer::review_mode() {
  for (state_.review_index = 1; state_.review_index <= kSignCount; ++state_.review_index) {
    offer(Kind::review, Scene::slide, kReviewRows, ReviewProgress{state_.review_index, kSignCount});
    show_sign(state_.review_index);
    co_await tones_.play_tones(kOneSecond);
    screen_.locate(23, 10);
    screen_.print_text(state_.SignTable[state_.review_index], LineEnding::new_line);
    co_await tones_.play_tones(kOneSecond);
    // Read once, after both pauses. Without a key that has a row, the loop goes on to the next
    // slide.
    state_.reply_key = co_await keyboard_.read_key();
    if (const std::optional<Next> next = next_for(row_for(state_.reply_key))) co_return *next;
  }
  // Running out of slides leads to the same restart as Esc, so the title and menu come back with a
  // fresh state.
  co_return Next::restart;
}

}  // namespace kerbwise
