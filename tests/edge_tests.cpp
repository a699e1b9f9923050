// The trainer at the limits of its input: the longest name and one key more, refusals that push
// the name prompt to the bottom row, more keys than the type-ahead buffer holds, and F2 at
// every step boundary of every picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"
#include "platform/screen.h"
#include "signs/signs.h"
#include "tests/support/key_notation.h"
#include "tests/support/learner.h"
#include "tests/support/picture_recording.h"
#include "tests/support/screen_reading.h"
#include "tests/support/step_hook.h"
#include "tests/support/step_timing.h"
#include "tests/support/trainer_run.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;
using ::kerbwise::testing::all_black;
using ::kerbwise::testing::drawing_out_of_sight;
using ::kerbwise::testing::Learner;
using ::kerbwise::testing::press_at_step;
using ::kerbwise::testing::record;
using ::kerbwise::testing::Recording;
using ::kerbwise::testing::StepHook;
using ::kerbwise::testing::text_rows;
using ::kerbwise::testing::type_keys;

// Text row 25 of a graphics frame: the program never prints there.
bool bottom_row_blank(const Frame& frame) {
  if (frame.width != kPageWidth) return true;
  return all_black(std::span(frame.pixels).subspan((kTextRows - 1) * kCellSize * kPageWidth));
}

// The last frame that satisfies `wanted`, if any.
template <typename Predicate>
const Frame* last_frame_where(const HeadlessHost& host, Predicate wanted) {
  const auto& frames = host.frames();
  const auto found = std::find_if(frames.rbegin(), frames.rend(), wanted);
  return found == frames.rend() ? nullptr : &*found;
}

bool shows_row(const Frame& frame, int row, std::string_view start) {
  return frame.width == kPageWidth && text_rows(frame)[row - 1].starts_with(start);
}

class EdgeTest : public ::testing::Test {
 protected:
  // A fault that makes a run go on and on ends it here instead of hanging the test.
  EdgeTest() { host.set_time_limit(std::chrono::hours(1)); }
  std::optional<int> run() { return ::kerbwise::testing::run(trainer, host).exit_status; }
  std::string quit_fault(std::optional<int> status) const {
    return ::kerbwise::testing::quit_fault(status, trainer, host);
  }

  HeadlessHost host;
  Trainer trainer{host};
};

// How text_rows reads the cursor of the line being typed: an underlined blank.
const std::string kCursorCell = "#";

// Rows `first` to `first + n - 1` of `rows` (counted from 1), `text` cut into rows of 40.
void expect_wrapped(const std::vector<std::string>& rows, int first, const std::string& text) {
  for (std::size_t offset = 0, row = first; offset < text.size(); offset += 40, ++row) {
    EXPECT_EQ(rows[row - 1], text.substr(offset, 40)) << "row " << row;
  }
}

TEST_F(EdgeTest, ANameOfTwoHundredFiftyFiveCharactersKeepsItsRowsOnEveryScreen) {
  std::string name;
  for (int i = 0; i < 255; ++i)
    name += static_cast<char>(i % 10 == 9 ? '0' + i / 10 % 10 : 'a' + i % 26);
  Learner learner(host, trainer, Learner::one_test(), Learner::Eyes::state);
  // The 256th key beeps and is dropped; Enter still ends the line.
  learner.name = name + "Z";
  learner.misses_per_test = 1;
  EXPECT_EQ(quit_fault(run()), "");
  EXPECT_EQ(trainer.state().player_name, name);
  EXPECT_EQ(host.beeps(), 1);

  // The whole line as it waits for Enter: 11 characters of prompt, then the name over seven
  // rows, then the cursor.
  const Frame* prompt =
      last_frame_where(host, [](const Frame& f) { return shows_row(f, 11, "YOUR NAME? "); });
  ASSERT_NE(prompt, nullptr);
  const auto prompt_rows = text_rows(*prompt);
  expect_wrapped(prompt_rows, 11, "YOUR NAME? " + name + kCursorCell);
  EXPECT_EQ(prompt_rows[17], "");
  for (const auto& row : prompt_rows) EXPECT_EQ(row.find('Z'), std::string::npos) << row;

  // The name starts on a row of its own after each fixed text, and what follows moves down.
  const Frame* miss =
      last_frame_where(host, [](const Frame& f) { return shows_row(f, 2, "MISSED THAT ONE"); });
  ASSERT_NE(miss, nullptr);
  const auto miss_rows = text_rows(*miss);
  EXPECT_EQ(miss_rows[1], "MISSED THAT ONE");
  expect_wrapped(miss_rows, 3, name);
  EXPECT_EQ(miss_rows[9], "");
  EXPECT_TRUE(miss_rows[10].starts_with(" IT WAS <")) << miss_rows[10];

  const Frame* right =
      last_frame_where(host, [](const Frame& f) { return shows_row(f, 2, " GOT IT RIGHT"); });
  ASSERT_NE(right, nullptr);
  expect_wrapped(text_rows(*right), 3, name);

  const Frame* result =
      last_frame_where(host, [](const Frame& f) { return shows_row(f, 1, "You needed "); });
  ASSERT_NE(result, nullptr);
  const auto result_rows = text_rows(*result);
  EXPECT_EQ(result_rows[0], "You needed  22  tries for 21 signs.");
  EXPECT_EQ(result_rows[2], "Try Again? (Y/N)");
  expect_wrapped(result_rows, 4, name);
}

TEST_F(EdgeTest, RefusalsAtTheBottomRowScrollEvenALineThatWraps) {
  type_keys(host, "t");
  for (int i = 0; i < 12; ++i) type_keys(host, "x,y{Enter}");
  const std::string long_line = std::string(100, 'a') + ",b";
  type_keys(host, long_line + "{Enter}Eve{Enter}");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.state().player_name, "Eve");
  EXPECT_EQ(host.beeps(), 0);
  for (const Frame& frame : host.frames()) EXPECT_TRUE(bottom_row_blank(frame));

  const Frame* accepted =
      last_frame_where(host, [](const Frame& f) { return shows_row(f, 24, "YOUR NAME? Eve"); });
  ASSERT_NE(accepted, nullptr);
  const auto rows = text_rows(*accepted);
  EXPECT_EQ(rows[22], "Redo from start");
  expect_wrapped(rows, 20, "YOUR NAME? " + long_line);
  EXPECT_EQ(rows[18], "Redo from start");
  // Everything above is earlier refusals; the instructions have scrolled away.
  for (int row = 1; row <= 18; ++row) {
    EXPECT_EQ(rows[row - 1], row % 2 == 0 ? "YOUR NAME? x,y" : "Redo from start") << row;
  }
  // The refused long line first showed whole on the last three rows, scrolled up as it grew.
  const Frame* typed = last_frame_where(
      host, [&](const Frame& f) { return shows_row(f, 24, std::string(31, 'a') + ",b"); });
  ASSERT_NE(typed, nullptr);
  expect_wrapped(text_rows(*typed), 22, "YOUR NAME? " + long_line + kCursorCell);
}

TEST_F(EdgeTest, KeysBeyondSixteenDuringTheBannerAreDropped) {
  // The 17th to 20th keys would quit; they never reach the buffer.
  for (const char c : std::string(16, 'x') + "qqqq") {
    host.press(std::string(1, c), Timing::at_ms(500));
  }
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(host.beeps(), 4);
  EXPECT_EQ(trainer.events().keys_waiting(), 0);
  EXPECT_EQ(trainer.screen().mode(), DisplayMode::graphics);
  EXPECT_EQ(text_rows(host.last_frame())[8], "(T)est or (R)eview or (Q)uit?");
}

TEST_F(EdgeTest, AnEscBeyondSixteenKeysDoesNotStopTheReview) {
  host.press("r", Timing::when_idle());
  // During the first slide: sixteen keys, read one per slide, then Esc that finds no room.
  for (const KeyText& k : ::kerbwise::testing::keys(std::string(16, 'a') + "{Esc}{Esc}")) {
    host.press(k, Timing::at_ms(1500));
  }
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(host.beeps(), 2);
  // Every slide of two seconds, then the title again with its one-second banner.
  EXPECT_EQ(trainer.restarts(), 1);
  EXPECT_EQ(host.now(), 1s + 2s * kSignCount + 1s);
}

TEST_F(EdgeTest, AYBeyondSixteenKeysAfterTheLastAnswerDoesNotRestart) {
  Learner learner(host, trainer, Learner::one_test(), Learner::Eyes::state);
  learner.name = "";
  // Typed during the last verdict, which no answer list discards.
  learner.after_last_answer = std::string(16, 'x') + "yyyy";
  EXPECT_EQ(quit_fault(run()), "");
  EXPECT_EQ(host.beeps(), 4);
  EXPECT_EQ(trainer.restarts(), 0);
  EXPECT_EQ(trainer.state().right_count, 21);
}

struct Quit {};

// As test and review leave the screen before a picture: the previous picture on page 1, which
// is active, and page 0 empty but for a line of text, on screen.
struct PreparedScreen {
  PreparedScreen() {
    screen.set_graphics_mode();
    screen.print_text("ON SCREEN", LineEnding::new_line);
    screen.set_pages(1, 0);
    draw_sign(screen, 14);
  }
  HeadlessHost host;
  Screen screen{host};
};

// The picture as it grows on a prepared screen, boundary by boundary.
Recording recorded_on_prepared_screen(int sign) {
  PreparedScreen prepared;
  return record(prepared.screen, sign);
}

class EverySignAbandoned : public ::testing::TestWithParam<int> {};

TEST_P(EverySignAbandoned, LeavesTheStepsBeforeTheQuitAndNothingElse) {
  const int sign = GetParam();
  const Recording recording = recorded_on_prepared_screen(sign);
  const int operations = recording.operations();
  // Quitting at the operation after the last is not quitting: the whole picture is drawn.
  for (int k = 1; k <= operations + 1; ++k) {
    PreparedScreen prepared;
    Screen& screen = prepared.screen;
    const Page shown = screen.page(0);
    const TextCursor cursor = screen.cursor();
    int boundaries = 0;
    StepHook quit_at_k([&] {
      if (++boundaries == k) throw Quit{};
    });
    screen.report_steps_to(&quit_at_k);
    if (k <= operations) {
      EXPECT_THROW(draw_sign(screen, sign), Quit) << "step " << k;
    } else {
      EXPECT_NO_THROW(draw_sign(screen, sign)) << "more operations than drawing steps";
    }
    // What the recorder saw at boundary k: the operations before it, and nothing of the rest.
    EXPECT_TRUE(screen.page(1) == recording.pages[k - 1]) << "quit at step " << k;
    EXPECT_EQ(screen.current_point(), recording.points[k - 1]) << "quit at step " << k;
    EXPECT_TRUE(screen.page(0) == shown) << "quit at step " << k;
    EXPECT_EQ(screen.active_page(), 1);
    EXPECT_EQ(screen.visible_page(), 0);
    EXPECT_EQ(screen.cursor(), cursor);
    // Nothing of the abandoned picture stays behind for the next one.
    screen.report_steps_to(nullptr);
    draw_sign(screen, sign);
    EXPECT_TRUE(screen.page(1) == recording.finished()) << "redrawn after a quit at step " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Signs, EverySignAbandoned, ::testing::Range(1, kSignCount + 1),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return "sign" + std::to_string(param_info.param);
                         });

// F2 scripted for the step boundary of a drawing step: the picture is left as far as it got, and
// never shown.
struct TrainerQuitCase {
  const char* name;
  bool test_mode;
  double time_of_day;
  int step;  // of the picture's drawing steps, from 1; 0 for its last
};
void PrintTo(const TrainerQuitCase& c, std::ostream* out) {
  *out << (c.test_mode ? "test" : "review") << ", step " << c.step;
}

class QuitInsideAPicture : public EdgeTest,
                           public ::testing::WithParamInterface<TrainerQuitCase> {};

TEST_P(QuitInsideAPicture, LeavesItHalfDrawnAndUnseen) {
  const TrainerQuitCase& c = GetParam();
  host.set_time_of_day(c.time_of_day);
  int sign = 1;
  if (c.test_mode) {
    // The same clock gives the same first question: find out which sign it is.
    HeadlessHost probe_host;
    probe_host.set_time_of_day(c.time_of_day);
    type_keys(probe_host, "t{Enter}");
    Trainer probe(probe_host);
    EXPECT_EQ(::kerbwise::testing::run(probe, probe_host).exit_status, std::nullopt);
    sign = probe.state().current_sign;
  }
  HeadlessHost drawing_host;
  Screen drawing(drawing_host);
  drawing.set_graphics_mode();
  const Recording recording = record(drawing, sign);
  const int step = c.step == 0 ? recording.drawing_steps() : c.step;
  type_keys(host, c.test_mode ? "t{Enter}" : "r");
  // Counted from the boundary of the page's clear, the first with the picture out of sight.
  press_at_step(
      trainer, host, [this] { return drawing_out_of_sight(trainer.screen()); }, step,
      extended_key(scan::f2));
  EXPECT_EQ(quit_fault(run()), "");

  const Page& half_drawn = trainer.screen().page(1);
  // The clear and the drawing steps before `step`; what was on page 1 before does not matter
  // once it is cleared.
  EXPECT_TRUE(half_drawn == recording.before(step)) << "sign " << sign << ", step " << step;
  // Before its first drawing step the page is only cleared, like the page 0 on screen.
  if (step == 1) return;
  for (const Frame& frame : host.frames()) {
    if (frame.width != kPageWidth) continue;
    EXPECT_FALSE(std::equal(frame.pixels.begin(), frame.pixels.end(), half_drawn.begin()));
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, QuitInsideAPicture,
                         ::testing::Values(TrainerQuitCase{"ReviewFirstStep", false, 43200, 1},
                                           TrainerQuitCase{"ReviewThirdStep", false, 43200, 3},
                                           TrainerQuitCase{"ReviewLastStep", false, 43200, 0},
                                           TrainerQuitCase{"TestFirstStep", true, 43200, 1},
                                           TrainerQuitCase{"TestLastStepMorning", true, 30000.5, 0},
                                           TrainerQuitCase{"TestLastStepNight", true, 80000.25, 0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace kerbwise
