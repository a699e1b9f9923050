#include "app/trainer.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>

#include "app/wait_tables.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

constexpr int kRightAnswersToFinish = 21;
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

// Every screen passes control on and never returns; a restart or the quit routine throws an
// Abandon, which unwinds whatever screen, picture or subroutine was running. It is caught only
// here, so each start begins on an empty stack.
int Trainer::run() {
  bool restarting = false;
  for (;;) {
    try {
      if (restarting) {
        state_ = State{};
        events_.clear_key_traps();
        tones_.reset();
      }
      restarting = true;
      startup_sequence();
    } catch (const Abandon& abandon) {
      if (abandon.exit == Exit::quit) break;
      ++restarts_;
    }
  }
  // The quit routine's own steps. A second F2 now would only start them again.
  screen_.report_steps_to(nullptr);
  offer(Kind::none, Scene::ended);
  screen_.set_text_mode();
  screen_.set_text_width(80);
  screen_.clear_screen();
  screen_.present_if_changed();
  return 0;
}

void Trainer::restart() {
  throw Abandon{Exit::restart};
}

void Trainer::quit_routine() {
  throw Abandon{Exit::quit};
}

void Trainer::empty_line() {
  screen_.print_text("", LineEnding::new_line);
}

void Trainer::offer(WaitHint::Kind kind, WaitHint::Scene scene, std::span<const WaitRow> rows,
                    Progress progress) {
  static constexpr int kMostChoices = static_cast<int>(
      std::max({std::size(kMenuRows), std::size(kReviewRows), std::size(kTryAgainRows),
                std::tuple_size_v<decltype(answer_rows_)>}));
  rows_ = rows;
  hint_choices_.clear();
  for (const WaitRow& row : rows) hint_choices_.push_back(row.choice);
  host_.hint_wait({kind, scene, hint_choices_, progress, kMostChoices});
}

TestProgress Trainer::test_progress() const {
  return {state_.right_count, state_.right_count + state_.miss_count, kRightAnswersToFinish};
}

const WaitRow* Trainer::row_for(std::string_view key_text) const {
  const WaitHint hint{.choices = hint_choices_};
  const WaitHint::Choice* choice = hint.choice_for(key_text);
  return choice == nullptr ? nullptr
                           : &rows_[static_cast<std::size_t>(choice - hint_choices_.data())];
}

void Trainer::act_on(const WaitRow* row) {
  if (row == nullptr) return;
  switch (row->act) {
    case Act::take_test:
      instructions_screen();
    case Act::take_review:
      review_mode();
    case Act::quit:
      quit_routine();
    case Act::restart:
      restart();
    case Act::answer:
      return;
  }
}

void Trainer::startup_sequence() {
  offer(Kind::none, Scene::banner);
  events_.clear_key_traps();
  random_.seed_random(host_);
  load_sign_table(state_);
  screen_.set_graphics_mode();
  screen_.hide_key_legend();
  screen_.clear_screen();
  screen_.print_text("   KERBWISE", LineEnding::new_line);
  events_.arm_f2_trap([this] { quit_routine(); });
  tones_.play_tones("mft240p1");
  for (int i = 0; i < 3; ++i) empty_line();
  screen_.print_text("Press <ESC> at any time to stop.", LineEnding::new_line);
  for (int i = 0; i < 3; ++i) empty_line();
  screen_.print_text("(T)est or (R)eview or (Q)uit?", LineEnding::new_line);
  menu_loop();
}

void Trainer::menu_loop() {
  offer(Kind::menu, Scene::menu, kMenuRows);
  for (;;) {
    state_.reply_key = keyboard_.read_key(KeyWait::until_pressed);
    act_on(row_for(state_.reply_key));
  }
}

void Trainer::instructions_screen() {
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
  state_.player_name = keyboard_.read_line("YOUR NAME");
  screen_.clear_screen();
  question_loop();
}

// Clears the active page, then draws the sign out of sight on page 1 and shows it whole.
void Trainer::show_sign(int sign_index) {
  screen_.clear_screen();
  screen_.set_pages(1, 0);
  draw_sign(screen_, sign_index);
  screen_.set_pages(1, 1);
}

void Trainer::question_loop() {
  for (;;) {
    offer(Kind::none, Scene::sign, {}, test_progress());
    do {
      const int pick = static_cast<int>(random_.next_random() * kSignCount);
      state_.current_sign = 1 + std::min(pick, kSignCount - 1);
    } while (state_.answered[state_.current_sign]);
    show_sign(state_.current_sign);
    tones_.play_tones(kTwoSeconds);
    answer_list();
    const WaitRow* row = row_for(state_.reply_key);
    act_on(row);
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
    offer(Kind::none, right ? Scene::right : Scene::missed, {}, test_progress());
    tones_.play_tones(kTwoSeconds);
    if (state_.right_count == kRightAnswersToFinish) result_screen();
  }
}

void Trainer::answer_list() {
  screen_.clear_screen();
  for (int n = 1; n <= kSignCount; ++n) {
    const std::string_view letter(&sign_entry(n).answer_letter, 1);
    answer_rows_[n - 1] = {
        {letter, letter, screen_.cursor().row, Effect::none, state_.SignTable[n]}, Act::answer};
    screen_.print_text("          ", LineEnding::stay);
    screen_.print_text(letter, LineEnding::stay);
    screen_.print_text(") ", LineEnding::stay);
    screen_.print_text(state_.SignTable[n], LineEnding::new_line);
  }
  answer_rows_.back() = kEscRow;
  offer(Kind::answers, Scene::answers, answer_rows_, test_progress());
  // Keys typed while the sign was drawn or shown are not answers.
  for (int i = 0; i < kDiscardedKeys; ++i) keyboard_.read_key();
  do {
    state_.reply_key = keyboard_.read_key(KeyWait::until_pressed);
  } while (state_.reply_key.empty());
}

void Trainer::result_screen() {
  screen_.clear_screen();
  screen_.print_text("You needed ", LineEnding::stay);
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
    state_.reply_key = keyboard_.read_key(KeyWait::until_pressed);
    act_on(row_for(state_.reply_key));
  }
}

// Esc pressed at any moment of a slide waits for the slide's end, so the review takes it
// throughout.
void Trainer::review_mode() {
  for (state_.review_index = 1; state_.review_index <= kSignCount; ++state_.review_index) {
    offer(Kind::review, Scene::slide, kReviewRows, ReviewProgress{state_.review_index, kSignCount});
    show_sign(state_.review_index);
    tones_.play_tones(kOneSecond);
    screen_.locate(23, 10);
    screen_.print_text(state_.SignTable[state_.review_index], LineEnding::new_line);
    tones_.play_tones(kOneSecond);
    state_.reply_key = keyboard_.read_key();
    act_on(row_for(state_.reply_key));
  }
  restart();
}

}  // namespace kerbwise
