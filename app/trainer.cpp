#include "app/trainer.h"

#include <algorithm>

#include "signs/signs.h"

namespace kerbwise {

namespace {

constexpr int kRightAnswersToFinish = 21;
constexpr int kDiscardedKeys = 12;
constexpr std::string_view kOneSecond = "mfp1";
constexpr std::string_view kTwoSeconds = "mfp1p1";
const KeyText kEsc(1, key::esc);

using Effect = WaitHint::Effect;
using Choice = WaitHint::Choice;
constexpr char kEscText[] = {key::esc, '\0'};
constexpr std::string_view kEscKey(kEscText, 1);
constexpr Choice kMenuChoices[] = {
    {"T", "Test"}, {"R", "Review"}, {"Q", "Quit", 0, Effect::ends_program}};
constexpr Choice kEscChoice{kEscKey, "Esc", 0, Effect::throws_work_away};
constexpr Choice kReviewChoices[] = {kEscChoice};
constexpr Choice kTryAgainChoices[] = {{"Y", "Yes"}, {"N", "No", 0, Effect::ends_program}};
constexpr WaitHint kNoKeys{};
constexpr WaitHint kMenuKeys{WaitHint::Kind::menu, kMenuChoices};
constexpr WaitHint kLineKeys{WaitHint::Kind::line, {}};
constexpr WaitHint kReviewKeys{WaitHint::Kind::review, kReviewChoices};
constexpr WaitHint kTryAgainKeys{WaitHint::Kind::try_again, kTryAgainChoices};

bool is_either_case(std::string_view key_text, char upper) {
  return key_text.size() == 1 && (key_text[0] == upper || key_text[0] == upper - 'A' + 'a');
}

}  // namespace

Trainer::Trainer(Host& host)
    : host_(host), screen_(host), keyboard_(host, screen_), tones_(keyboard_) {
  screen_.set_step_hook([this] { keyboard_.step_boundary(); });
  keyboard_.set_close_handler([this] { quit_routine(); });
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
        keyboard_.clear_key_traps();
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
  screen_.set_step_hook(nullptr);
  host_.hint_wait(kNoKeys);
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

void Trainer::startup_sequence() {
  host_.hint_wait(kNoKeys);
  keyboard_.clear_key_traps();
  random_.seed_random(host_);
  load_sign_table(state_);
  screen_.set_graphics_mode();
  screen_.hide_key_legend();
  screen_.clear_screen();
  screen_.print_text("   KERBWISE", LineEnding::new_line);
  keyboard_.arm_f2_trap([this] { quit_routine(); });
  tones_.play_tones("mft240p1");
  for (int i = 0; i < 3; ++i) empty_line();
  screen_.print_text("Press <ESC> at any time to stop.", LineEnding::new_line);
  for (int i = 0; i < 3; ++i) empty_line();
  screen_.print_text("(T)est or (R)eview or (Q)uit?", LineEnding::new_line);
  menu_loop();
}

void Trainer::menu_loop() {
  host_.hint_wait(kMenuKeys);
  for (;;) {
    state_.reply_key = keyboard_.read_key(KeyWait::until_pressed);
    if (is_either_case(state_.reply_key, 'T')) instructions_screen();
    if (is_either_case(state_.reply_key, 'R')) review_mode();
    if (is_either_case(state_.reply_key, 'Q')) quit_routine();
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
  host_.hint_wait(kLineKeys);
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
    host_.hint_wait(kNoKeys);
    do {
      const int pick = static_cast<int>(random_.next_random() * kSignCount);
      state_.current_sign = 1 + std::min(pick, kSignCount - 1);
    } while (state_.answered[state_.current_sign]);
    show_sign(state_.current_sign);
    tones_.play_tones(kTwoSeconds);
    answer_list();
    if (state_.reply_key == kEsc) restart();
    host_.hint_wait(kNoKeys);
    if (is_either_case(state_.reply_key, answer_letter(state_.current_sign))) {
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
    tones_.play_tones(kTwoSeconds);
    if (state_.right_count == kRightAnswersToFinish) result_screen();
  }
}

void Trainer::answer_list() {
  screen_.clear_screen();
  for (int n = 1; n <= kSignCount; ++n) {
    const std::string_view letter(&sign_entry(n).answer_letter, 1);
    answer_choices_[n - 1] = {letter, letter, screen_.cursor().row};
    screen_.print_text("          ", LineEnding::stay);
    screen_.print_text(letter, LineEnding::stay);
    screen_.print_text(") ", LineEnding::stay);
    screen_.print_text(state_.SignTable[n], LineEnding::new_line);
  }
  answer_choices_.back() = kEscChoice;
  host_.hint_wait({WaitHint::Kind::answers, answer_choices_});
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
  screen_.print_text(" tries for 21 signs.", LineEnding::new_line);
  empty_line();
  screen_.print_text("Try Again? (Y/N) ", LineEnding::stay);
  screen_.print_text(state_.player_name, LineEnding::new_line);
  host_.hint_wait(kTryAgainKeys);
  for (;;) {
    state_.reply_key = keyboard_.read_key(KeyWait::until_pressed);
    if (is_either_case(state_.reply_key, 'Y')) restart();
    if (is_either_case(state_.reply_key, 'N')) quit_routine();
  }
}

// Esc pressed at any moment of a slide waits for the slide's end, so the review takes it
// throughout.
void Trainer::review_mode() {
  host_.hint_wait(kReviewKeys);
  for (state_.review_index = 1; state_.review_index <= kSignCount; ++state_.review_index) {
    show_sign(state_.review_index);
    tones_.play_tones(kOneSecond);
    screen_.locate(23, 10);
    screen_.print_text(state_.SignTable[state_.review_index], LineEnding::new_line);
    tones_.play_tones(kOneSecond);
    state_.reply_key = keyboard_.read_key();
    if (state_.reply_key == kEsc) restart();
  }
  restart();
}

}  // namespace kerbwise
