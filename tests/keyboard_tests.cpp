#include <gtest/gtest.h>

#include <array>
#include <chrono>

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
  EXPECT_EQ(keyboard.read_key(), "");
  EXPECT_EQ(host.now(), 0us);
}

TEST_F(KeyboardTest, TypeAheadKeepsTypingOrderAndDropsKeysBeyondItsCapacity) {
  for (int i = 0; i < 20; ++i) {
    host.press(std::string(1, static_cast<char>('a' + i)), Timing::at_ms(0));
  }
  EXPECT_EQ(keyboard.read_key(), "a");
  EXPECT_EQ(host.beeps(), 4);
  std::string rest;
  while (true) {
    const KeyText k = keyboard.read_key();
    if (k.empty()) break;
    rest += k;
  }
  EXPECT_EQ(rest, "bcdefghijklmnop");
}

TEST_F(KeyboardTest, KeysTypedDuringAPauseWaitAndDoNotShortenIt) {
  tones.play_tones("mft240p1");
  host.press("x", Timing::at_ms(1200));
  host.press("y", Timing::at_ms(1300));
  tones.play_tones("mfp1p1");
  EXPECT_EQ(host.now(), 3000ms);
  EXPECT_EQ(keyboard.read_key(), "x");
  EXPECT_EQ(keyboard.read_key(), "y");
}

TEST_F(KeyboardTest, TempoStaysUntilReset) {
  tones.play_tones("mfp1");
  EXPECT_EQ(host.now(), 2000ms);  // tempo 120: a whole note is two seconds
  tones.play_tones("mft240p1");
  tones.play_tones("mfp1");
  EXPECT_EQ(host.now(), 4000ms);
  EXPECT_EQ(tones.tempo(), 240);
  tones.reset();
  EXPECT_EQ(tones.tempo(), 120);
}

TEST_F(KeyboardTest, F2InEveryShiftStateOnlyMakesTheTrapPending) {
  for (const char* notation : {"{F2}", "{S-F2}", "{C-F2}", "{A-F2}"}) {
    arm_trap();
    type_keys(host, notation);
    host.press("k", Timing::when_idle());
    EXPECT_EQ(keyboard.read_key(KeyWait::until_pressed), "") << notation;
    EXPECT_TRUE(events.f2_pending());
    EXPECT_THROW(keyboard.read_key(), F2Handled);
    EXPECT_EQ(keyboard.read_key(KeyWait::until_pressed), "k");
  }
}

TEST_F(KeyboardTest, F2IsAnOrdinaryKeyWhileTheTrapIsOff) {
  arm_trap();
  events.clear_key_traps();
  type_keys(host, "{F2}");
  EXPECT_EQ(keyboard.read_key(KeyWait::until_pressed), extended_key(scan::f2));
}

TEST_F(KeyboardTest, F2DuringAPauseIsHandledWhenThePauseEnds) {
  arm_trap();
  host.press(extended_key(scan::f2), Timing::at_ms(500));
  tones.play_tones("mft240p1p1");
  try {
    screen.clear_screen();
    FAIL() << "the trap did not run";
  } catch (const F2Handled& handled) {
    EXPECT_EQ(handled.at, 2000ms);
  }
}

TEST_F(KeyboardTest, NamePromptShowsThePromptAndReturnsOneItem) {
  type_keys(host, "  Bob  {Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME"), "Bob");
  EXPECT_EQ(text_rows(screen.page(0))[0], "YOUR NAME?   Bob");
  EXPECT_EQ(screen.cursor(), (TextCursor{2, 1}));
}

TEST_F(KeyboardTest, NamePromptRefusesTwoItemsAndAsksAgain) {
  type_keys(host, "A,B{Enter}\"A,B\"{Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME"), "A,B");
  const auto rows = text_rows(screen.page(0));
  EXPECT_EQ(rows[0], "YOUR NAME? A,B");
  EXPECT_EQ(rows[1], "Redo from start");
  EXPECT_EQ(rows[2], "YOUR NAME? \"A,B\"");
}

TEST_F(KeyboardTest, NamePromptEscClearsTheTypedText) {
  type_keys(host, "Wrong{Esc}Ann{Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME"), "Ann");
  EXPECT_EQ(text_rows(screen.page(0))[0], "YOUR NAME? Ann");
}

TEST_F(KeyboardTest, F2AtTheNamePromptWaitsForTheLineToBeAccepted) {
  arm_trap();
  type_keys(host, "Jo{F2}A,B{Enter}e{Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME"), "e");
  const auto rows = text_rows(screen.page(0));
  EXPECT_EQ(rows[0], "YOUR NAME? JoA,B");
  EXPECT_EQ(rows[2], "YOUR NAME? e");
  EXPECT_THROW(screen.clear_screen(), F2Handled);
}

TEST_F(KeyboardTest, KeyBeyondTheLineLimitBeeps) {
  type_keys(host, std::string(256, 'n') + "{Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME").size(), 255u);
  EXPECT_EQ(host.beeps(), 1);
}

TEST_F(KeyboardTest, AccentedLettersCountOneCharacterEachUpToTheLimit) {
  // é, ü, ç and ë are codes 130, 129, 135 and 137: above 127, where a signed char is negative.
  std::string name;
  for (int i = 0; i < 255; ++i) name += "\x82\x81\x87\x89"[i % 4];
  type_keys(host, name + "\x98{Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME"), name);
  EXPECT_EQ(host.beeps(), 1);
  const auto rows = text_rows(screen.page(0));
  EXPECT_EQ(rows[0], "YOUR NAME? " + name.substr(0, 29));
  EXPECT_EQ(rows[1], name.substr(29, 40));
  EXPECT_EQ(rows[6], name.substr(229));
}

TEST_F(KeyboardTest, RepeatedRefusalsScrollTheScreen) {
  for (int i = 0; i < 15; ++i) type_keys(host, "a,b{Enter}");
  type_keys(host, "ok{Enter}");
  EXPECT_EQ(keyboard.read_line("YOUR NAME"), "ok");
  const auto rows = text_rows(screen.page(0));
  EXPECT_EQ(rows[22], "YOUR NAME? ok");
  EXPECT_EQ(rows[21], "Redo from start");
  EXPECT_EQ(rows[23], "");
}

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
