// The window host's pure decisions: where the 4:3 picture goes in a window of any shape, and
// how a wait for input is spent.

#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <optional>

#include "hosts/sdl/layout.h"
#include "hosts/sdl/wait_plan.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;

struct BoxCase {
  const char* label;
  int width, height;
  Rect box;
};

class FourByThree : public testing::TestWithParam<BoxCase> {};

TEST_P(FourByThree, IsTheLargestCentredBox) {
  const BoxCase& c = GetParam();
  const Rect box = four_by_three_inside(c.width, c.height);
  EXPECT_EQ(box, c.box);
  // Whatever the window, the box lies inside it, touches two opposite sides and is 4:3 to
  // within one pixel.
  EXPECT_GE(box.x, 0);
  EXPECT_GE(box.y, 0);
  EXPECT_LE(box.x + box.width, c.width);
  EXPECT_LE(box.y + box.height, c.height);
  EXPECT_TRUE(box.width == c.width || box.height == c.height);
  EXPECT_LE(std::abs(box.width * 3 - box.height * 4), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FourByThree,
    testing::Values(BoxCase{"exact_640x480", 640, 480, {0, 0, 640, 480}},
                    BoxCase{"wide_bars_left_and_right", 900, 480, {130, 0, 640, 480}},
                    BoxCase{"tall_bars_above_and_below", 640, 600, {0, 60, 640, 480}},
                    BoxCase{"odd_sizes_round_to_nearest", 801, 601, {0, 0, 801, 601}},
                    BoxCase{"smallest_window", 320, 240, {0, 0, 320, 240}},
                    BoxCase{"full_hd", 1920, 1080, {240, 0, 1440, 1080}},
                    BoxCase{"4k", 3840, 2160, {480, 0, 2880, 2160}},
                    BoxCase{"portrait", 1080, 1920, {0, 555, 1080, 810}},
                    BoxCase{"largest_x_window", 32767, 32767, {0, 4096, 32767, 24575}}),
    [](const testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.label); });

struct WaitCase {
  const char* label;
  HostTime now;
  std::optional<HostTime> deadline;
  std::optional<HostTime> host_wake;
  HostTime last_collect;
  WaitStep step;
};

class WaitPlan : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitPlan, TakesTheRightStep) {
  const WaitCase& c = GetParam();
  EXPECT_EQ(plan_wait(c.now, c.deadline, c.host_wake, c.last_collect), c.step);
}

using Kind = WaitStep::Kind;
constexpr HostTime kLongAgo = -1s;

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitPlan,
    testing::Values(
        // A poll at a step boundary: the deadline is now.
        WaitCase{"poll_collects", 10s, 10s, std::nullopt, kLongAgo, {Kind::collect_then_answer}},
        WaitCase{"poll_right_after_a_look_answers_nothing",
                 10s,
                 10s,
                 std::nullopt,
                 10s - 500us,
                 {Kind::answer_nothing}},
        WaitCase{"poll_a_millisecond_after_a_look_collects",
                 10s,
                 10s,
                 std::nullopt,
                 9s + 999ms,
                 {Kind::collect_then_answer}},
        WaitCase{"deadline_passed_collects",
                 10s,
                 9s,
                 std::nullopt,
                 kLongAgo,
                 {Kind::collect_then_answer}},
        WaitCase{"no_deadline_blocks", 10s, std::nullopt, std::nullopt, kLongAgo, {Kind::block}},
        // A pause: blocks in the queue until just short of the deadline, then sleeps.
        WaitCase{"pause_blocks_short_of_its_deadline",
                 10s,
                 11s,
                 std::nullopt,
                 kLongAgo,
                 {Kind::block_for, 997ms}},
        WaitCase{"pause_blocks_whole_milliseconds",
                 10s,
                 10s + 4500us,
                 std::nullopt,
                 kLongAgo,
                 {Kind::block_for, 1ms}},
        WaitCase{"pause_sleeps_its_last_milliseconds",
                 10s,
                 10s + 3500us,
                 std::nullopt,
                 kLongAgo,
                 {Kind::sleep_until, {}, 10s + 3500us}},
        WaitCase{"pause_sleeps_its_last_microsecond",
                 10s,
                 10s + 1us,
                 std::nullopt,
                 kLongAgo,
                 {Kind::sleep_until, {}, 10s + 1us}},
        // The beeper's device closes in the middle of a wait.
        WaitCase{"host_wake_before_deadline", 10s, 12s, 11s, kLongAgo, {Kind::block_for, 997ms}},
        WaitCase{"deadline_before_host_wake", 10s, 11s, 12s, kLongAgo, {Kind::block_for, 997ms}},
        WaitCase{"host_wake_without_deadline",
                 10s,
                 std::nullopt,
                 10s + 2ms,
                 kLongAgo,
                 {Kind::sleep_until, {}, 10s + 2ms}},
        WaitCase{"host_wake_does_not_delay_a_poll",
                 10s,
                 10s,
                 11s,
                 kLongAgo,
                 {Kind::collect_then_answer}},
        WaitCase{"very_long_wait_is_split",
                 0s,
                 100'000s,
                 std::nullopt,
                 kLongAgo,
                 {Kind::block_for, kLongestBlock}}),
    [](const testing::TestParamInfo<WaitCase>& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace kerbwise
