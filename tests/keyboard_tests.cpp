#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/event_loop.h"
#include "platform/keyboard.h"
#include "platform/random_source.h"
#include "platform/tone_sequencer.h"
#include "tests/support/key_notation.h"
#include "tests/support/screen_reading.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;
using ::kerbwise::testing::text_rows;
using ::kerbwise::testing::type_keys;

struct F2Handled {
  HostTime at;
};

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() {
    screen.set_graphics_mode();
    screen.report_steps_to(&events);
  }
  // Runs a service's task on the headless host to its end.
  template <typename T>
  T done(Task<T> task) {
    return run_blocking(std::move(task), events, host);
  }
  void arm_trap() {
    events.arm_f2_trap([this] { throw F2Handled{host.now()}; });
  }

  HeadlessHost host;
  Screen screen{host};
  EventLoop events{host, screen};
  Keyboard keyboard{events, screen};
  ToneSequencer tones{events};
};

TEST_F(KeyboardTest, ReadKeyYieldsEmptyTextAtOnceWhenNoKeyWaits) {
  EXPECT_EQ(done(keyboard.read_key()), "");
  EXPECT_EQ(host.now(), 0us);
}

TEST_F(KeyboardTest, TypeAheadKeepsTypingOrderAndDropsKeysBeyondItsCapacity) {
  for (int i = 0; i < 20; ++i) {
    host.press(std::string(1, static_cast<char>('a' + i)), Timing::at_ms(0));
  }
  EXPECT_EQ(done(keyboard.read_key()), "a");
  EXPECT_EQ(host.beeps(), 4);
  std::string rest;
  while (true) {
    const KeyText k = done(keyboard.read_key());
    if (k.empty()) break;
    rest += k;
  }
  EXPECT_EQ(rest, "bcdefghijklmnop");
}

TEST_F(KeyboardTest, KeysTypedDuringAPauseWaitAndDoNotShortenIt) {
  done(tones.play_tones("mft240p1"));
  host.press("x", Timing::at_ms(1200));
  host.press("y", Timing::at_ms(1300));
  done(tones.play_tones("mfp1p1"));
  EXPECT_EQ(host.now(), 3000ms);
  EXPECT_EQ(done(keyboard.read_key()), "x");
  EXPECT_EQ(done(keyboard.read_key()), "y");
}

TEST_F(KeyboardTest, TempoStaysUntilReset) {
  done(tones.play_tones("mfp1"));
  EXPECT_EQ(host.now(), 2000ms);  // tempo 120: a whole note is two seconds
  done(tones.play_tones("mft240p1"));
  done(tones.play_tones("mfp1"));
  EXPECT_EQ(host.now(), 4000ms);
  EXPECT_EQ(tones.tempo(), 240);
  tones.reset();
  EXPECT_EQ(tones.tempo(), 120);
}

// Each shift state of F2 is the trap's and no key of the buffer; the flow tests show the trap
// quitting from the screens, in a pause and at the name prompt.
TEST_F(KeyboardTest, F2InEveryShiftStateOnlyMakesTheTrapPending) {
  for (const char* notation : {"{F2}", "{S-F2}", "{C-F2}", "{A-F2}"}) {
    arm_trap();
    type_keys(host, notation);
    host.press("k", Timing::when_idle());
    EXPECT_EQ(done(keyboard.read_key(KeyWait::until_pressed)), "") << notation;
    EXPECT_TRUE(events.f2_pending());
    EXPECT_THROW(done(keyboard.read_key()), F2Handled);
    EXPECT_EQ(done(keyboard.read_key(KeyWait::until_pressed)), "k");
  }
}

TEST_F(KeyboardTest, F2IsAnOrdinaryKeyWhileTheTrapIsOff) {
  arm_trap();
  events.clear_key_traps();
  type_keys(host, "{F2}");
  EXPECT_EQ(done(keyboard.read_key(KeyWait::until_pressed)), extended_key(scan::f2));
}

// The name prompt as the learner sees it: what is typed, the line the caller gets back, the
// screen's rows afterwards (by index from the top), the beeps, and where the cursor is left.
struct PromptCase {
  const char* name;
  std::string keys;
  std::string line;
  std::vector<std::pair<int, std::string>> rows;
  int beeps;
  TextCursor cursor;
};
void PrintTo(const PromptCase& c, std::ostream* out) {
  *out << c.name;
}

// 255 accented letters: é, ü, ç and ë are codes 130, 129, 135 and 137, above 127, where a
// signed char is negative.
const std::string kAccentedName = [] {
  std::string name;
  for (int i = 0; i < 255; ++i) name += "\x82\x81\x87\x89"[i % 4];
  return name;
}();

std::string repeated(std::string_view keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

class NamePromptTest : public KeyboardTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(NamePromptTest, ShowsWhatWasTypedAndReturnsTheAcceptedLine) {
  const PromptCase& c = GetParam();
  type_keys(host, c.keys);
  EXPECT_EQ(done(keyboard.read_line("YOUR NAME")), c.line);
  const auto rows = text_rows(screen.page(0));
  for (const auto& [row, text] : c.rows) EXPECT_EQ(rows[row], text) << "row " << row;
  EXPECT_EQ(host.beeps(), c.beeps);
  EXPECT_EQ(screen.cursor(), c.cursor);
  EXPECT_TRUE(host.script_done());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NamePromptTest,
    ::testing::Values(
        // Blanks around the one item are shown as typed and dropped from the line.
        PromptCase{"OneItem", "  Bob  {Enter}", "Bob", {{0, "YOUR NAME?   Bob"}}, 0, {2, 1}},
        // A comma outside quotes makes two items: refused, and the prompt asks again.
        PromptCase{"TwoItemsAreRefused",
                   "A,B{Enter}\"A,B\"{Enter}",
                   "A,B",
                   {{0, "YOUR NAME? A,B"}, {1, "Redo from start"}, {2, "YOUR NAME? \"A,B\""}},
                   0,
                   {4, 1}},
        PromptCase{"EscClearsTheTypedText",
                   "Wrong{Esc}Ann{Enter}",
                   "Ann",
                   {{0, "YOUR NAME? Ann"}},
                   0,
                   {2, 1}},
        // The line holds 255 characters; a key beyond them beeps and is not stored.
        PromptCase{"AKeyBeyondTheLimitBeeps",
                   std::string(256, 'n') + "{Enter}",
                   std::string(255, 'n'),
                   {{0, "YOUR NAME? " + std::string(29, 'n')}, {6, std::string(26, 'n')}},
                   1,
                   {8, 1}},
        PromptCase{"AccentedLettersCountOneEachUpToTheLimit",
                   kAccentedName + "\x98{Enter}",
                   kAccentedName,
                   {{0, "YOUR NAME? " + kAccentedName.substr(0, 29)},
                    {1, kAccentedName.substr(29, 40)},
                    {6, kAccentedName.substr(229)}},
                   1,
                   {8, 1}},
        // Refusals that reach the bottom scroll the screen up, keeping row 24 free.
        PromptCase{"RepeatedRefusalsScrollTheScreen",
                   repeated("a,b{Enter}", 15) + "ok{Enter}",
                   "ok",
                   {{21, "Redo from start"}, {22, "YOUR NAME? ok"}, {23, ""}},
                   0,
                   {24, 1}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RandomSourceTest, UniformBelowOneAndSeededFromTheClock) {
  RandomSource random;
  random.seed(4242);
  std::array<int, 22> buckets{};
  for (int i = 0; i < 22000; ++i) {
    const double r = random.next_random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    ++buckets[static_cast<int>(r * 22)];
  }
  for (const int count : buckets) {
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
  HeadlessHost early, late;
  late.set_time_of_day(early.seconds_since_midnight() + 0.01);
  RandomSource a, b;
  a.seed_random(early);
  b.seed_random(late);
  EXPECT_NE(a.next_random(), b.next_random());
}

}  // namespace
}  // namespace kerbwise
