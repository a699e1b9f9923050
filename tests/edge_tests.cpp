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
#include "tests/session_driver.h"
#include "tests/test_support.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;
using ::kerbwise::testing::all_black;
using ::kerbwise::testing::Round;
using ::kerbwise::testing::SessionDriver;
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
  std::optional<int> run() { return ::kerbwise::testing::run(trainer).exit_status; }
  bool quit_cleanly(std::optional<int> status) const {
    return status == 0 && trainer.screen().mode() == DisplayMode::text &&
           trainer.screen().text_columns() == 80 && all_black(trainer.screen().text_screen());
  }

  HeadlessHost host;
  Trainer trainer{host};
};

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
  SessionDriver driver(host, trainer, [](std::int64_t start) {
    return start == 0 ? std::optional(Round::whole_test) : std::nullopt;
  });
  // The 256th key beeps and is dropped; Enter still ends the line.
  driver.name = name + "Z";
  driver.misses_per_test = 1;
  EXPECT_TRUE(quit_cleanly(run()));
  EXPECT_EQ(trainer.state().player_name, name);
  EXPECT_EQ(host.beeps(), 1);

  // The finished line: 11 characters of prompt, then the name over seven rows.
  const Frame* prompt =
      last_frame_where(host, [](const Frame& f) { return shows_row(f, 11, "YOUR NAME? "); });
  ASSERT_NE(prompt, nullptr);
  const auto prompt_rows = text_rows(*prompt);
  expect_wrapped(prompt_rows, 11, "YOUR NAME? " + name);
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
  expect_wrapped(text_rows(*typed), 22, "YOUR NAME? " + long_line);
}

TEST_F(EdgeTest, KeysBeyondSixteenDuringTheBannerAreDropped) {
  // The 17th to 20th keys would quit; they never reach the buffer.
  for (const char c : std::string(16, 'x') + "qqqq") {
    host.press(std::string(1, c), Timing::at_ms(500));
  }
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(host.beeps(), 4);
  EXPECT_EQ(trainer.keyboard().buffer().size(), 0);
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
  // All 22 slides of two seconds, then the title again with its one-second banner.
  EXPECT_EQ(trainer.restarts(), 1);
  EXPECT_EQ(host.now(), 1s + 44s + 1s);
}

TEST_F(EdgeTest, AYBeyondSixteenKeysAfterTheLastAnswerDoesNotRestart) {
  host.on_idle([this] {
    const Screen& screen = trainer.screen();
    const State& state = trainer.state();
    if (screen.visible_page() == 0) {
      type_keys(host, screen.cursor() == TextCursor{10, 1} ? "t" : "{Enter}");
    } else if (state.right_count == 21) {
      type_keys(host, "n");
    } else {
      host.press(std::string(1, answer_letter(state.current_sign)));
      // Typed during the last verdict, which no answer list discards.
      if (state.right_count == 20) {
        for (const char c : std::string(16, 'x') + "yyyy") {
          host.press(std::string(1, c), Timing::when_waiting());
        }
      }
    }
  });
  EXPECT_TRUE(quit_cleanly(run()));
  EXPECT_EQ(host.beeps(), 4);
  EXPECT_EQ(trainer.restarts(), 0);
  EXPECT_EQ(trainer.state().right_count, 21);
}

// The drawing steps of the 22 pictures, written out once more from their step lists, one entry
// per screen operation: a polyline of n points is a line and n - 2 lines on from it.
struct Step {
  enum class Kind { line, line_to, box, filled_box, circle, arc, fill };
  Kind kind;
  int a, b, c, d, colour;
  double from = 0, to = 0;
};

using Steps = std::vector<Step>;

Steps polyline(int colour, std::initializer_list<Point> points) {
  Steps steps;
  const Point* p = points.begin();
  steps.push_back({Step::Kind::line, p[0].x, p[0].y, p[1].x, p[1].y, colour});
  for (p += 2; p != points.end(); ++p)
    steps.push_back({Step::Kind::line_to, p->x, p->y, 0, 0, colour});
  return steps;
}
Steps line(int x1, int y1, int x2, int y2, int colour) {
  return {{Step::Kind::line, x1, y1, x2, y2, colour}};
}
Steps box(int x1, int y1, int x2, int y2, int colour) {
  return {{Step::Kind::box, x1, y1, x2, y2, colour}};
}
Steps filled_box(int x1, int y1, int x2, int y2, int colour) {
  return {{Step::Kind::filled_box, x1, y1, x2, y2, colour}};
}
Steps circle(int x, int y, int radius, int colour) {
  return {{Step::Kind::circle, x, y, radius, 0, colour}};
}
Steps arc(int x, int y, int radius, int colour, double from, double to) {
  return {{Step::Kind::arc, x, y, radius, 0, colour, from, to}};
}
Steps fill(int x, int y, int colour, int border) {
  return {{Step::Kind::fill, x, y, border, 0, colour}};
}
Steps diamond(int colour) {
  return polyline(colour, {{116, 12}, {202, 92}, {116, 168}, {28, 92}, {116, 12}});
}

Steps picture(std::initializer_list<Steps> parts) {
  Steps steps;
  for (const Steps& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

const std::array<Steps, kSignCount + 1>& pictures() {
  static const std::array<Steps, kSignCount + 1> all = {
      Steps{},
      picture({polyline(14, {{116, 24}, {196, 92}, {196, 164}, {36, 164}, {36, 92}, {116, 24}}),
               fill(116, 28, 14, 14)}),
      picture({circle(128, 96, 75, 14), fill(128, 96, 14, 14),
               polyline(0, {{168, 32}, {128, 80}, {88, 32}}),
               polyline(0, {{68, 48}, {112, 96}, {68, 144}}),
               polyline(0, {{88, 160}, {128, 112}, {168, 160}}),
               polyline(0, {{188, 48}, {144, 96}, {188, 144}}), fill(128, 96, 0, 0),
               circle(128, 96, 75, 14)}),
      picture({polyline(14, {{56, 36}, {232, 88}, {56, 142}, {56, 36}}), fill(64, 52, 14, 14)}),
      picture({polyline(4, {{20, 10}, {200, 10}, {110, 170}, {20, 10}}), fill(30, 20, 4, 4),
               polyline(15, {{50, 30}, {170, 30}, {110, 130}, {50, 30}}), fill(60, 40, 15, 15)}),
      picture({polyline(4, {{84, 24},
                            {156, 24},
                            {192, 60},
                            {192, 124},
                            {156, 160},
                            {84, 160},
                            {48, 124},
                            {48, 60},
                            {84, 24}}),
               fill(88, 26, 4, 4)}),
      picture({diamond(6), fill(116, 16, 6, 6)}),
      picture({filled_box(58, 18, 200, 158, 15), circle(128, 88, 60, 4), circle(128, 88, 48, 4),
               fill(128, 39, 4, 4), line(106, 46, 166, 116, 4), line(94, 54, 154, 126, 4),
               fill(110, 52, 4, 4),
               polyline(0, {{108, 72}, {108, 112}, {120, 112}, {120, 86}, {108, 72}}),
               polyline(0, {{138, 84},
                            {148, 84},
                            {148, 88},
                            {160, 76},
                            {148, 64},
                            {148, 72},
                            {128, 72},
                            {138, 84}}),
               fill(112, 100, 0, 0), fill(140, 80, 0, 0)}),
      picture(
          {filled_box(58, 18, 200, 158, 15), arc(128, 88, 32, 0, 0, 3.14),
           arc(128, 88, 42, 0, 0, 3.14), filled_box(160, 88, 170, 114, 0),
           polyline(0, {{86, 88}, {86, 94}, {80, 92}, {92, 114}, {102, 92}, {96, 94}, {96, 88}}),
           fill(92, 110, 0, 0), circle(128, 88, 60, 4), circle(128, 88, 50, 4), fill(72, 88, 4, 4),
           line(106, 46, 166, 116, 4), line(94, 54, 154, 126, 4), fill(110, 52, 4, 4)}),
      picture({diamond(14), fill(116, 14, 14, 14), circle(108, 48, 10, 0),
               polyline(0, {{116, 56},
                            {140, 68},
                            {144, 84},
                            {140, 88},
                            {130, 70},
                            {142, 128},
                            {138, 130},
                            {120, 96},
                            {108, 140},
                            {104, 140},
                            {110, 92},
                            {104, 80},
                            {88, 88},
                            {84, 84},
                            {100, 72},
                            {108, 60},
                            {116, 56}}),
               fill(108, 42, 0, 0), fill(116, 60, 0, 0), filled_box(56, 104, 176, 108, 0),
               filled_box(96, 144, 136, 148, 0)}),
      picture({diamond(14), fill(116, 14, 14, 14),
               polyline(0, {{70, 120}, {165, 120}, {165, 90}, {70, 120}}), fill(163, 93, 0, 0),
               circle(82, 112, 4, 0), fill(82, 112, 0, 0), circle(100, 106, 4, 0),
               fill(100, 106, 0, 0), circle(150, 90, 4, 0), fill(150, 90, 0, 0),
               polyline(0, {{75, 110},
                            {155, 85},
                            {146, 60},
                            {86, 80},
                            {93, 100},
                            {90, 101},
                            {85, 85},
                            {76, 87},
                            {73, 95},
                            {75, 110}}),
               fill(80, 105, 0, 0)}),
      picture({diamond(14), fill(116, 14, 14, 14),
               polyline(0, {{116, 32},
                            {92, 56},
                            {108, 56},
                            {108, 140},
                            {124, 140},
                            {124, 112},
                            {140, 128},
                            {152, 116},
                            {124, 92},
                            {124, 56},
                            {140, 56},
                            {116, 32}}),
               fill(116, 37, 0, 0)}),
      picture({polyline(
                   4, {{102, 8}, {144, 8}, {224, 128}, {196, 156}, {40, 156}, {16, 128}, {102, 8}}),
               polyline(4, {{124, 32}, {196, 128}, {48, 128}, {124, 32}}), fill(104, 16, 4, 4),
               fill(124, 40, 6, 4)}),
      picture({diamond(14), fill(116, 14, 14, 14), filled_box(104, 40, 128, 140, 0),
               filled_box(60, 80, 168, 104, 0)}),
      picture({circle(128, 96, 70, 4), box(53, 21, 204, 170, 4), box(72, 80, 184, 112, 4),
               fill(120, 32, 4, 4), fill(76, 84, 15, 4)}),
      picture({diamond(14), box(92, 48, 140, 136, 14), circle(116, 64, 10, 4), fill(116, 64, 4, 4),
               circle(116, 92, 10, 14), fill(116, 92, 14, 14), circle(116, 120, 10, 2),
               fill(116, 120, 2, 2), fill(116, 18, 14, 14)}),
      picture({diamond(14), fill(116, 15, 14, 14),
               polyline(0, {{84, 88}, {84, 126}, {104, 126}, {104, 88}}),
               arc(128, 88, 24, 0, 1.57, 3.14), arc(128, 88, 44, 0, 1.57, 3.14),
               polyline(0, {{128, 52}, {128, 38}, {146, 58}, {128, 78}, {128, 64}}),
               fill(132, 44, 0, 0)}),
      filled_box(20, 80, 170, 170, 6),
      picture({diamond(14), fill(116, 16, 14, 14), filled_box(104, 40, 128, 140, 0),
               filled_box(60, 80, 104, 104, 0)}),
      filled_box(20, 80, 170, 170, 1),
      filled_box(20, 80, 170, 170, 2),
      filled_box(20, 80, 170, 170, 15),
      picture({box(20, 80, 170, 170, 6),
               polyline(6, {{50, 110},
                            {110, 110},
                            {110, 95},
                            {140, 125},
                            {110, 155},
                            {110, 140},
                            {50, 140},
                            {50, 110}}),
               fill(54, 114, 6, 6)}),
  };
  return all;
}

void perform(Screen& screen, const Step& step) {
  switch (step.kind) {
    case Step::Kind::line:
      return screen.line(step.a, step.b, step.c, step.d, step.colour);
    case Step::Kind::line_to:
      return screen.line_to(step.a, step.b, step.colour);
    case Step::Kind::box:
      return screen.box(step.a, step.b, step.c, step.d, step.colour);
    case Step::Kind::filled_box:
      return screen.filled_box(step.a, step.b, step.c, step.d, step.colour);
    case Step::Kind::circle:
      return screen.circle(step.a, step.b, step.c, step.colour);
    case Step::Kind::arc:
      return screen.arc(step.a, step.b, step.c, step.colour, step.from, step.to);
    case Step::Kind::fill:
      return screen.fill(step.a, step.b, step.colour, step.c);
  }
}

int drawing_steps(int sign) {
  return static_cast<int>(pictures()[sign].size());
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

// What the first `done` operations of drawing `sign` leave on a prepared screen: the clear of
// the page, then drawing steps one by one.
struct Prefix {
  Page page;
  Point current_point;
};

Prefix drawn_up_to(int sign, int done) {
  PreparedScreen prepared;
  Screen& screen = prepared.screen;
  if (done > 0) screen.clear_screen();
  for (int i = 0; i + 1 < done; ++i) perform(screen, pictures()[sign][i]);
  return {screen.page(1), screen.current_point()};
}

class EverySignAbandoned : public ::testing::TestWithParam<int> {};

TEST_P(EverySignAbandoned, LeavesTheStepsBeforeTheQuitAndNothingElse) {
  const int sign = GetParam();
  const int operations = 1 + drawing_steps(sign);
  // Quitting at the operation after the last is not quitting: the whole picture is drawn.
  for (int k = 1; k <= operations + 1; ++k) {
    PreparedScreen prepared;
    Screen& screen = prepared.screen;
    const Page shown = screen.page(0);
    const TextCursor cursor = screen.cursor();
    int boundaries = 0;
    screen.set_step_hook([&] {
      if (++boundaries == k) throw Quit{};
    });
    if (k <= operations) {
      EXPECT_THROW(draw_sign(screen, sign), Quit) << "step " << k;
    } else {
      EXPECT_NO_THROW(draw_sign(screen, sign)) << "more operations than drawing steps";
    }
    const Prefix expected = drawn_up_to(sign, k - 1);
    EXPECT_TRUE(screen.page(1) == expected.page) << "quit at step " << k;
    EXPECT_EQ(screen.current_point(), expected.current_point) << "quit at step " << k;
    EXPECT_TRUE(screen.page(0) == shown) << "quit at step " << k;
    EXPECT_EQ(screen.active_page(), 1);
    EXPECT_EQ(screen.visible_page(), 0);
    EXPECT_EQ(screen.cursor(), cursor);
    // Nothing of the abandoned picture stays behind for the next one.
    screen.set_step_hook(nullptr);
    draw_sign(screen, sign);
    EXPECT_TRUE(screen.page(1) == drawn_up_to(sign, operations).page)
        << "redrawn after a quit at step " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Signs, EverySignAbandoned, ::testing::Range(1, kSignCount + 1),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return "sign" + std::to_string(param_info.param);
                         });

// F2 scripted to arrive `calls` host calls after the key before it, which lands it on the step
// boundary of a drawing step: the picture is left as far as it got, and never shown.
struct TrainerQuitCase {
  const char* name;
  bool test_mode;
  double time_of_day;
  int step;  // of the picture's drawing steps, from 1; 0 for its last
};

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
    EXPECT_EQ(::kerbwise::testing::run(probe).exit_status, std::nullopt);
    sign = probe.state().current_sign;
  }
  const int step = c.step == 0 ? drawing_steps(sign) : c.step;
  // After the key: the boundaries of clearing page 0, choosing the pages and clearing page 1 (and
  // in a test, first of clearing the instructions), then one per drawing step.
  const int calls = (c.test_mode ? 4 : 3) + step;
  type_keys(host, c.test_mode ? "t{Enter}" : "r");
  host.press(extended_key(scan::f2), Timing::after_calls(calls));
  EXPECT_TRUE(quit_cleanly(run()));

  const Page& half_drawn = trainer.screen().page(1);
  // The clear and the drawing steps before `step`; what was on page 1 before does not matter
  // once it is cleared.
  EXPECT_TRUE(half_drawn == drawn_up_to(sign, step).page) << "sign " << sign << ", step " << step;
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
