// The window host's pure parts: where the 4:3 picture goes in a window of any shape, how large
// anything drawn for it gets, how the CPU scales the page into it, and how a wait for input is
// spent.

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "hosts/sdl/layout.h"
#include "hosts/sdl/scaler.h"
#include "hosts/sdl/title.h"
#include "hosts/sdl/wait_plan.h"
#include "platform/screen.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;

// One window size and the box expected in it. The label also becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct BoxCase {
  const char* label;
  int width, height;
  // The expected place of the picture, in window pixels: x, y, width, height.
  Rect box;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BoxCase;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* out) {
  *out << c.label;
}

class FourByThree : public testing::TestWithParam<BoxCase> {};

// Checks the exact box first, then rules that hold for any window, so a new case with a wrongly
// worked out box fails here too.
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
  // One dimension must fill the window completely; a box with bars on all four sides would not be
  // the largest.
  EXPECT_TRUE(box.width == c.width || box.height == c.height);
  // A height one pixel off changes the difference by 4 and a width one pixel off by 3, so 4 allows
  // a single pixel of rounding. For 801x601 it is 2403 - 2404 = -1.
  EXPECT_LE(std::abs(box.width * 3 - box.height * 4), 4);
}

// The tighter dimension decides the box and the other is split into two bars. In 900x480 the
// height gives a width of 480 * 4 / 3 = 640, leaving (900 - 640) / 2 = 130 on each side. At
// 801x601 the height for the full width is 600.75, which rounds to 601 and still fits, so there
// are no bars.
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

// Two limits are at work. A side may be 16384 pixels long but not 16385, and the area is bounded
// as well: 16384x16384 is refused though neither side is too long, while the 33 million pixels of
// 7680x4320 pass. An empty window is not worth drawing either.
TEST(DrawnSize, StopsAtAbsurdWindows) {
  EXPECT_TRUE(worth_drawing({800, 600}));
  EXPECT_TRUE(worth_drawing({7680, 4320}));  // an 8K screen
  EXPECT_TRUE(worth_drawing({16384, 1024}));
  EXPECT_FALSE(worth_drawing({16385, 1024}));
  EXPECT_FALSE(worth_drawing({16384, 16384}));
  EXPECT_FALSE(worth_drawing({20000, 15000}));
  EXPECT_FALSE(worth_drawing({32767, 32767}));
  EXPECT_FALSE(worth_drawing({0, 600}));
}

// Each axis gets its own whole factor, the box's side divided by the page's and rounded down. For
// 800x600 that is 800 / 320 = 2 and 600 / 200 = 3, hence 640x600; the two factors need not agree.
TEST(PrescaledSize, WholeNumbersBoundedByTextureAndSide) {
  const Size page{320, 200};
  EXPECT_EQ(prescaled_size(page, {0, 0, 640, 480}, {16384, 16384}), (Size{640, 400}));
  EXPECT_EQ(prescaled_size(page, {80, 0, 800, 600}, {16384, 16384}), (Size{640, 600}));
  EXPECT_EQ(prescaled_size(page, {480, 0, 2880, 2160}, {16384, 16384}), (Size{2880, 2000}));
  // A 32767-wide window would want 32640×24400; the side bound keeps it near 4096.
  EXPECT_EQ(prescaled_size(page, {0, 4096, 32767, 24575}, {16384, 16384}), (Size{3840, 4000}));
  // Here the texture limit is the tighter one: 2048 / 320 gives 6 and 2048 / 200 gives 10, so
  // 1920x2000.
  EXPECT_EQ(prescaled_size(page, {0, 4096, 32767, 24575}, {2048, 2048}), (Size{1920, 2000}));
  // A box smaller than the page would give a factor of 0; the factor stops at 1, so the result is
  // never smaller than the page.
  EXPECT_EQ(prescaled_size(page, {0, 0, 200, 150}, {16384, 16384}), (Size{320, 200}));
  EXPECT_EQ(prescaled_size(page, {0, 0, 640, 480}, {0, 0}), (Size{640, 400}));  // not reported
}

// One axis of the scaling: `source` page pixels spread over `target` window pixels.
struct AxisCase {
  const char* label;
  int source, target;
  // One step for each target pixel: the source pixel it starts from and that pixel's weight in
  // 256ths. The rest of the weight belongs to the next source pixel.
  std::vector<AxisStep> steps;
};

void PrintTo(const AxisCase& c, std::ostream* out) {
  *out << c.label;
}

class AxisSteps : public testing::TestWithParam<AxisCase> {};

TEST_P(AxisSteps, MixOnlyWherePixelsMeet) {
  const AxisCase& c = GetParam();
  EXPECT_EQ(axis_steps(c.source, c.target), c.steps);
}

// The weight of a target pixel that takes its colour from a single source pixel.
constexpr int kWhole = 256;

// In "thirds" each target pixel covers 0.75 of a source pixel. The second one covers 0.75 to 1.5,
// a quarter of pixel 0 and half of pixel 1, so pixel 0 weighs a third: 256 / 3 = 85, rounded down.
// When shrinking nothing is mixed: 4 to 2 takes the pixels at the centres, 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Axes, AxisSteps,
    testing::Values(AxisCase{"same_size", 2, 2, {{0, kWhole}, {1, kWhole}}},
                    AxisCase{"twice", 2, 4, {{0, kWhole}, {0, kWhole}, {1, kWhole}, {1, kWhole}}},
                    AxisCase{"two_and_a_half",
                             2,
                             5,
                             {{0, kWhole}, {0, kWhole}, {0, 128}, {1, kWhole}, {1, kWhole}}},
                    AxisCase{"thirds", 3, 4, {{0, kWhole}, {0, 85}, {1, 170}, {2, kWhole}}},
                    AxisCase{"smaller_takes_the_centres", 4, 2, {{1, kWhole}, {3, kWhole}}},
                    AxisCase{"nothing_to_show", 4, 0, {}}),
    [](const testing::TestParamInfo<AxisCase>& param) { return std::string(param.param.label); });

// The expected window pixel, worked out apart from the scaler. Each channel is widened to 32
// unsigned bits before its shift, so that a high shift cannot run into the sign bit of an int.
std::uint32_t packed(const PixelPacking& packing, Rgb colour) {
  return packing.opaque_bits | std::uint32_t{colour.r} << packing.red_shift |
         std::uint32_t{colour.g} << packing.green_shift |
         std::uint32_t{colour.b} << packing.blue_shift;
}

// A page of two pixels, blue and yellow, into a 7×3 window of 32-bit pixels: a bar column each
// side, the edge between the two in the middle of window column 3.
TEST(Scaler, DrawsCrispPixelsOneMixedEdgeAndBlackBars) {
  // The second packing swaps red and blue and names no opaque bits, so a scaler that assumed one
  // fixed channel order would fail on it.
  for (const PixelPacking packing :
       {PixelPacking{16, 8, 0, 0xFF000000u}, PixelPacking{0, 8, 16, 0}}) {
    const std::vector<std::uint8_t> page = {1, 14};
    // The filler makes any pixel the scaler leaves unwritten show up as a mismatch, in the bars as
    // well.
    std::vector<std::uint32_t> window(7 * 3, 0x12345678u);
    Scaler scaler;
    // The pitch is in bytes, 28 for a row of 7 pixels. The first rectangle is the whole area to
    // fill, the second the place of the picture in it, columns 1 to 5.
    scaler.draw({2, 1, page}, packing, reinterpret_cast<std::uint8_t*>(window.data()),
                7 * sizeof(std::uint32_t), {0, 0, 7, 3}, {1, 0, 5, 3});
    const std::uint32_t black = packed(packing, kPalette[0]);
    const std::uint32_t blue = packed(packing, kPalette[1]);
    const std::uint32_t yellow = packed(packing, kPalette[14]);
    // The mean of two channels with halves rounded up: 0 and 255 give 128. The sum is taken as
    // int, so it cannot overflow eight bits.
    const auto half = [](std::uint8_t a, std::uint8_t b) {
      return static_cast<std::uint8_t>((a + b + 1) / 2);
    };
    const std::uint32_t edge =
        packed(packing, {half(kPalette[1].r, kPalette[14].r), half(kPalette[1].g, kPalette[14].g),
                         half(kPalette[1].b, kPalette[14].b)});
    for (int y = 0; y < 3; ++y) {
      const std::vector<std::uint32_t> row(window.begin() + y * 7, window.begin() + y * 7 + 7);
      EXPECT_EQ(row, (std::vector<std::uint32_t>{black, blue, blue, edge, yellow, yellow, black}))
          << "row " << y;
    }
  }
}

// What the window test's probe relies on: at the centre of each page pixel's place in the
// window, the window shows that pixel's own colour, at every window size.
TEST(Scaler, EveryPagePixelKeepsItsColourAtItsCentre) {
  std::vector<std::uint8_t> page(320 * 200);
  for (std::size_t i = 0; i < page.size(); ++i) {
    // Neighbours always differ: one column on adds 7 modulo 16, and one row down adds 3, because
    // 320 * 7 is a multiple of 16. A sample that lands one pixel off therefore shows the wrong
    // colour index.
    page[i] = static_cast<std::uint8_t>((i * 7 + i / 320 * 3) % 16);
  }
  const PixelPacking packing{16, 8, 0, 0};
  for (const Size window_size : {Size{640, 480}, Size{800, 600}, Size{900, 480}, Size{1366, 768},
                                 Size{1920, 1080}, Size{3840, 2160}}) {
    const Rect box = four_by_three_inside(window_size.width, window_size.height);
    // The cast comes before the multiplication, so the product is computed as size_t and not as
    // int.
    std::vector<std::uint32_t> window(std::size_t(window_size.width) * window_size.height);
    Scaler scaler;
    scaler.draw({320, 200, page}, packing, reinterpret_cast<std::uint8_t*>(window.data()),
                window_size.width * 4, {0, 0, window_size.width, window_size.height}, box);
    // Mismatches are counted, so a bad size gives one failure instead of up to 64,000.
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      // The centre of page row y is (y + 1/2) / 200 of the way down the box; doubling both parts
      // keeps it in whole numbers. With a height of 480, row 1 gives 3 * 480 / 400 = 3, inside its
      // span from 2.4 to 4.8.
      const int window_y = box.y + (2 * y + 1) * box.height / 400;
      for (int x = 0; x < 320; ++x) {
        const int window_x = box.x + (2 * x + 1) * box.width / 640;
        const std::uint32_t shown = window[std::size_t(window_y) * window_size.width + window_x];
        wrong += shown != packed(packing, kPalette[page[std::size_t(y) * 320 + x]]);
      }
    }
    EXPECT_EQ(wrong, 0) << window_size.width << "x" << window_size.height;
    // The box is centred, so if there are bars, the first and the last pixel of the window both
    // lie in them.
    if (box.x > 0 || box.y > 0) {  // the bars
      EXPECT_EQ(window[0], packed(packing, kPalette[0]));
      EXPECT_EQ(window.back(), packed(packing, kPalette[0]));
    }
  }
}

// A page redrawn after a change writes only the window rows that show changed page rows, and
// the window then looks exactly as if the whole page had been drawn afresh.
struct PageChange {
  // Used for printing only. The suite below takes no name generator, so labels may contain spaces.
  const char* label;
  int first_row, rows;  // page rows given new colours
  int x, width;         // and the columns within them
};

void PrintTo(const PageChange& c, std::ostream* out) {
  *out << c.label;
}

class ChangedRows : public testing::TestWithParam<PageChange> {};

// One scaler draws the page before and after the change into the same window; a second one that
// has seen neither page gives the picture to compare with.
TEST_P(ChangedRows, AreAllThatIsRedrawnAndLookAsAWholeRedraw) {
  const PageChange& change = GetParam();
  std::vector<std::uint8_t> before(320 * 200);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Blocks of colour 13 columns wide and 9 rows high, so the page varies along both axes.
    before[i] = static_cast<std::uint8_t>((i / 320 / 9 + i % 320 / 13) % 16);
  }
  std::vector<std::uint8_t> after = before;
  for (int y = change.first_row; y < change.first_row + change.rows; ++y) {
    for (int x = change.x; x < change.x + change.width; ++x) {
      std::uint8_t& pixel = after[std::size_t(y) * 320 + x];
      // Adding 5 modulo 16 never gives back the same index, so every pixel in the range really
      // changes.
      pixel = static_cast<std::uint8_t>((pixel + 5) % 16);
    }
  }
  const PixelPacking packing{16, 8, 0, 0xFF000000u};
  // 300x190 makes the box lower than the page's 200 rows, so some page rows have no window row of
  // their own; at 3840x2160 one page row covers 10.8 window rows.
  for (const Size size : {Size{800, 600}, Size{900, 480}, Size{300, 190}, Size{3840, 2160}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const Rect area{0, 0, size.width, size.height};
    const Rect box = four_by_three_inside(size.width, size.height);
    const int pitch = size.width * 4;
    const auto bytes = [](std::vector<std::uint32_t>& window) {
      return reinterpret_cast<std::uint8_t*>(window.data());
    };
    std::vector<std::uint32_t> window(std::size_t(size.width) * size.height, 0x12345678u);
    Scaler scaler;
    // A new scaler has no earlier page to compare with, so its first draw reports the whole area,
    // bars included.
    EXPECT_EQ(scaler.draw({320, 200, before}, packing, bytes(window), pitch, area, box), area);
    const std::vector<std::uint32_t> shown_before = window;
    // The same scaler and the same buffer are needed here: rows it skips keep what the first draw
    // left in the window.
    const Rect written = scaler.draw({320, 200, after}, packing, bytes(window), pitch, area, box);

    // A filler different from the one above, so a pixel that neither window had drawn could not
    // pass as equal.
    std::vector<std::uint32_t> fresh(window.size(), 0x9ABCDEF0u);
    Scaler{}.draw({320, 200, after}, packing, bytes(fresh), pitch, area, box);
    // A mismatch ends the test here, because the checks below take `fresh` as the new contents of
    // `window`.
    ASSERT_TRUE(window == fresh);
    // Every row that looks different lies in what was written, and little else does.
    for (int y = 0; y < size.height; ++y) {
      const auto row = shown_before.begin() + std::ptrdiff_t(y) * size.width;
      if (std::equal(row, row + size.width, fresh.begin() + std::ptrdiff_t(y) * size.width)) {
        continue;
      }
      EXPECT_GE(y, written.y);
      EXPECT_LT(y, written.y + written.height);
    }
    // Allows one extra page row on each side of the change and two window rows for rounding. The
    // caption's 8 rows at 800x600 cover 24 window rows, and the limit is 10 * 600 / 200 + 2 = 32.
    EXPECT_LE(written.height, (change.rows + 2) * box.height / 200 + 2);
    // The same page once more writes nothing; after forget() it is drawn in full again, though it
    // has not changed.
    EXPECT_EQ(scaler.draw({320, 200, after}, packing, bytes(window), pitch, area, box).height, 0);
    scaler.forget();
    EXPECT_EQ(scaler.draw({320, 200, after}, packing, bytes(window), pitch, area, box), area);
  }
}

// The cases reach the page's limits: its first and last row, its last column and all of it at
// once.
INSTANTIATE_TEST_SUITE_P(Pages, ChangedRows,
                         testing::Values(PageChange{"a caption", 176, 8, 72, 120},
                                         PageChange{"the top row", 0, 1, 0, 320},
                                         PageChange{"the bottom row", 199, 1, 0, 320},
                                         PageChange{"one pixel at the right edge", 100, 1, 319, 1},
                                         PageChange{"the whole page", 0, 200, 0, 320}));

// The inputs of one decision and the step expected from it. Without a deadline the wait may last
// until input comes; `host_wake` is a time at which the host itself must act, and `last_collect`
// is when it last looked for events.
struct WaitCase {
  const char* label;
  HostTime now;
  std::optional<HostTime> deadline;
  std::optional<HostTime> host_wake;
  HostTime last_collect;
  WaitStep step;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.label;
}

class WaitPlan : public testing::TestWithParam<WaitCase> {};

// The current time is an argument, so no case really waits. The whole step is compared, including
// the fields its kind leaves at their defaults.
TEST_P(WaitPlan, TakesTheRightStep) {
  const WaitCase& c = GetParam();
  EXPECT_EQ(plan_wait(c.now, c.deadline, c.host_wake, c.last_collect), c.step);
}

using Kind = WaitStep::Kind;
// More than a millisecond before every `now` below, even the 0s of the last case, so a recent look
// never decides these cases.
constexpr HostTime kLongAgo = -1s;

// The earlier of deadline and host wake counts. Blocking stops 3 ms short of it and lasts whole
// milliseconds: 1 s gives 997 ms, and 4.5 ms leaves 1.5, so 1 ms. From 3.5 ms no whole millisecond
// is left, and the step is a sleep until the exact time. A deadline already reached collects
// events, unless the last look was less than a millisecond ago.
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

TEST(WindowTitle, SaysHowFarTheTestOrReviewHasCome) {
  // With neither a test nor a review under way the title is the bare name.
  EXPECT_EQ(window_title(Progress{}), "KERBWISE");
  // The fields are right answers, tries and total, in that order, while the title puts the total
  // second. The bytes C2 B7 are a middle dot in UTF-8; the space after them also ends the hex
  // escape, which would otherwise take in a following digit.
  EXPECT_EQ(window_title(TestProgress{7, 9, 21}),
            "KERBWISE \xC2\xB7 7 of 21 right \xC2\xB7 9 tries");
  EXPECT_EQ(window_title(ReviewProgress{3, 22}), "KERBWISE \xC2\xB7 Sign 3 of 22");
}

}  // namespace
}  // namespace kerbwise
