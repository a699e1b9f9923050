/*
 * Pins down which pixels the drawing operations of Screen set, and how they move the current
 * point, by reading the page back after each drawing. The RasterTest fixture puts a Screen on a
 * headless host into graphics mode; pixels_of() and at() read the active page, the one being drawn
 * on. Drawings pile up on that page, so tests that compare two shapes clear it in between. The
 * last tests cover when a page reaches the host as a frame, and the step boundary that each listed
 * operation must take before it changes anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "tests/support/step_hook.h"

namespace kerbwise {
namespace {

using ::kerbwise::testing::StepHook;
using PointSet = std::set<std::pair<int, int>>;

class RasterTest : public ::testing::Test {
 protected:
  RasterTest() { screen.set_graphics_mode(); }

  // Collects the coordinates whose pixel has exactly this colour. A shape painted over later in
  // another colour loses those points, so the order of drawing matters to the counts.
  PointSet pixels_of(int colour) const {
    PointSet points;
    const Page& page = screen.page(screen.active_page());
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        if (page[y * kPageWidth + x] == colour) points.insert({x, y});
      }
    }
    return points;
  }
  // Takes coordinates on the page; there is no range check here.
  int at(int x, int y) const { return screen.page(screen.active_page())[y * kPageWidth + x]; }

  HeadlessHost host;
  // Declared after host because it is built from it, and members are initialised in order of
  // declaration.
  Screen screen{host};
};

// At x = 1 the ideal line has risen a quarter of a row, yet the pixel is expected on row 1, where
// rounding to the nearest row would give 0. Seen from (4, 1), the line keeps its row even three
// quarters of a row away from it.
TEST_F(RasterTest, ShallowLineStepsOnlyAfterThreeQuarters) {
  screen.line(0, 0, 4, 1, 15);
  EXPECT_EQ(pixels_of(15), (PointSet{{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(screen.current_point(), (Point{4, 1}));
}

TEST_F(RasterTest, LineIsTheSameWhicheverEndComesFirst) {
  const int lines[][4] = {{0, 0, 4, 1},        {10, 50, 200, 63},   {30, 10, 37, 180},
                          {106, 46, 166, 116}, {202, 92, 116, 168}, {5, 5, 5, 40},
                          {60, 20, 10, 20},    {12, 12, 40, 40}};
  for (const auto& l : lines) {
    screen.clear_screen();
    screen.line(l[0], l[1], l[2], l[3], 15);
    const PointSet forward = pixels_of(15);
    screen.clear_screen();
    screen.line(l[2], l[3], l[0], l[1], 15);
    EXPECT_EQ(pixels_of(15), forward) << l[0] << "," << l[1] << "-" << l[2] << "," << l[3];
    EXPECT_TRUE(forward.contains({l[0], l[1]}) && forward.contains({l[2], l[3]}));
  }
}

// The first point expected is (160, 100), so that must be the current point after the clear. The
// second call starts where the first ended, at (163, 100).
TEST_F(RasterTest, LineToStartsAtTheCurrentPoint) {
  screen.clear_screen();
  screen.line_to(163, 100, 14);
  EXPECT_EQ(pixels_of(14), (PointSet{{160, 100}, {161, 100}, {162, 100}, {163, 100}}));
  screen.line_to(163, 102, 14);
  EXPECT_EQ(at(163, 101), 14);
  EXPECT_EQ(at(163, 102), 14);
}

// The box is drawn last and covers the corner, so of its columns and rows -10 to 5 just 0 to 5
// remain: 6 by 6, or 36 pixels. Page 1 must stay blank, which catches writes that land on the
// other page.
TEST_F(RasterTest, PixelsOffThePageAreNotSet) {
  screen.line(-50, -20, 400, 260, 15);
  screen.circle(0, 0, 75, 14);
  screen.filled_box(-10, -10, 5, 5, 4);
  EXPECT_EQ(at(0, 0), 4);
  EXPECT_EQ(pixels_of(4).size(), 36u);
  EXPECT_FALSE(pixels_of(15).empty());
  EXPECT_EQ(screen.page(1), Page{});
}

// The outline is 5 wide and 4 high, so 20 pixels less the 3 by 2 inside leave 14. The filled box
// has its corners given in reverse; the current point must end at the second corner as passed,
// (20, 25), not at the larger one.
TEST_F(RasterTest, BoxOutlinesAndFilledBoxCoversTheEdges) {
  screen.box(10, 20, 14, 23, 2);
  EXPECT_EQ(pixels_of(2).size(), 14u);
  EXPECT_EQ(at(12, 21), 0);
  EXPECT_EQ(screen.current_point(), (Point{14, 23}));
  screen.filled_box(30, 30, 20, 25, 1);
  EXPECT_EQ(pixels_of(1).size(), 11u * 6u);
  EXPECT_EQ(screen.current_point(), (Point{20, 25}));
}

// The expected rows are five sixths of the radius, rounded to the nearest: 50 gives 41.67, so 42.
// The tie at radius 75, 62.5, goes down to 62.
struct CircleSpan {
  int radius;
  int rows;  // above and below the centre
};
void PrintTo(const CircleSpan& c, std::ostream* out) {
  *out << "radius " << c.radius << ", " << c.rows << " rows";
}

// RasterTest already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CircleSpanTest : public RasterTest, public ::testing::WithParamInterface<CircleSpan> {};

TEST_P(CircleSpanTest, SpansScaledRowsAndFullColumns) {
  const auto [radius, rows] = GetParam();
  screen.circle(128, 96, radius, 14);
  const PointSet points = pixels_of(14);
  // The limits start at the opposite extremes, so the first point replaces them, and a circle that
  // drew nothing fails the checks below.
  int top = kPageHeight, bottom = 0, left = kPageWidth, right = 0;
  for (const auto& [x, y] : points) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    left = std::min(left, x);
    right = std::max(right, x);
    // Symmetric about both axes of the centre.
    EXPECT_TRUE(points.contains({256 - x, y}) && points.contains({x, 192 - y}));
  }
  EXPECT_EQ(top, 96 - rows);
  EXPECT_EQ(bottom, 96 + rows);
  EXPECT_EQ(left, 128 - radius);
  EXPECT_EQ(right, 128 + radius);
  EXPECT_EQ(screen.current_point(), (Point{128, 96}));
}

INSTANTIATE_TEST_SUITE_P(PictureRadii, CircleSpanTest,
                         ::testing::Values(CircleSpan{75, 62}, CircleSpan{70, 58},
                                           CircleSpan{60, 50}, CircleSpan{50, 42},
                                           CircleSpan{48, 40}, CircleSpan{44, 37},
                                           CircleSpan{42, 35}, CircleSpan{32, 27},
                                           CircleSpan{24, 20}, CircleSpan{10, 8}, CircleSpan{4, 3}),
                         [](const auto& param_info) {
                           return "radius" + std::to_string(param_info.param.radius);
                         });

// Angles run from the right-hand end over the top to the left. 3.14 falls just short of pi, yet
// the leftmost point (96, 88) must still be drawn. The top is 27 rows up, as for the full circle
// of radius 32.
TEST_F(RasterTest, UpperHalfArcKeepsBothHorizontalEndsAndTheTop) {
  screen.circle(128, 88, 32, 4);
  const PointSet circle = pixels_of(4);
  screen.clear_screen();
  screen.arc(128, 88, 32, 15, 0, 3.14);
  const PointSet arc = pixels_of(15);
  EXPECT_TRUE(arc.contains({160, 88}));
  EXPECT_TRUE(arc.contains({96, 88}));
  EXPECT_TRUE(arc.contains({128, 88 - 27}));
  for (const auto& p : arc) {
    EXPECT_TRUE(circle.contains(p));
    EXPECT_LE(p.second, 88);
  }
  EXPECT_EQ(screen.current_point(), (Point{128, 88}));
}

TEST_F(RasterTest, UpperLeftQuarterArcRunsFromTopToLeftmost) {
  screen.arc(128, 88, 24, 15, 1.57, 3.14);
  const PointSet arc = pixels_of(15);
  EXPECT_TRUE(arc.contains({104, 88}));
  EXPECT_TRUE(arc.contains({128, 68}));
  for (const auto& [x, y] : arc) {
    EXPECT_LE(x, 128);
    EXPECT_LE(y, 88);
  }
}

// The seed (10, 20) lies on the left edge of the box, which has the border colour 4. Nothing is
// painted, but the current point still moves to the seed. Seeds off the page paint nothing either.
TEST_F(RasterTest, FillSeededOnItsBorderPaintsNothing) {
  screen.box(10, 10, 30, 30, 4);
  const Page before = screen.page(0);
  screen.fill(10, 20, 2, 4);
  EXPECT_EQ(screen.page(0), before);
  EXPECT_EQ(screen.current_point(), (Point{10, 20}));
  screen.fill(-1, 20, 2, 4);
  screen.fill(20, 200, 2, 4);
  EXPECT_EQ(screen.page(0), before);
}

TEST_F(RasterTest, FillStopsAtItsBorderAndNeverStepsDiagonally) {
  // A diagonal line of the border colour holds a fill: there is no 4-connected gap in it.
  screen.box(10, 10, 30, 30, 4);
  screen.line(10, 10, 30, 30, 4);
  screen.fill(25, 15, 14, 4);
  EXPECT_EQ(at(25, 15), 14);
  EXPECT_EQ(at(29, 11), 14);
  EXPECT_EQ(at(15, 25), 0);
  EXPECT_EQ(at(5, 5), 0);
  // The inside of the box is 19 by 19; the diagonal takes 19 of its 361 pixels, and the fill gets
  // one half of the other 342, which is 171.
  EXPECT_EQ(pixels_of(14).size(), 19u * 18u / 2u);
}

TEST_F(RasterTest, FillWithAnotherBorderSpreadsOverOtherColours) {
  screen.box(10, 10, 30, 30, 4);
  screen.filled_box(15, 15, 20, 20, 15);
  screen.line(12, 28, 28, 28, 1);
  // Just colour 4 stops this fill, so the white box and the line inside are painted over and all
  // 361 inner pixels turn 6. The outline keeps its 80 pixels, 4 times 21 less the corners counted
  // twice.
  screen.fill(11, 11, 6, 4);
  EXPECT_EQ(pixels_of(6).size(), 19u * 19u);
  EXPECT_TRUE(pixels_of(15).empty());
  EXPECT_EQ(pixels_of(4).size(), 80u);
}

TEST_F(RasterTest, FillOfTheWholePageStopsAtTheScreenEdge) {
  screen.fill(0, 0, 3, 15);
  EXPECT_EQ(pixels_of(3).size(), static_cast<std::size_t>(kPageWidth * kPageHeight));
}

TEST_F(RasterTest, DrawingOutOfSightShowsNothingUntilThePagesFlip) {
  screen.print_text("X", LineEnding::stay);
  screen.present_if_changed();
  const std::size_t frames = host.frames().size();
  // The first argument is the page drawn on, the second the page shown: the box goes to page 1
  // while page 0 stays in sight, so presenting adds no frame.
  screen.set_pages(1, 0);
  screen.clear_screen();
  screen.filled_box(20, 80, 170, 170, 6);
  screen.present_if_changed();
  EXPECT_EQ(host.frames().size(), frames);
  screen.set_pages(1, 1);
  screen.present_if_changed();
  ASSERT_EQ(host.frames().size(), frames + 1);
  EXPECT_EQ(host.last_frame().pixels[100 * kPageWidth + 100], 6);
  EXPECT_EQ(screen.page(0)[100 * kPageWidth + 100], 0);
}

// Each drawing operation of the pictures is one step: its step boundary comes before it touches
// the page or the current point, so a quit at that boundary finds the page as the operation
// before left it, and it takes exactly one boundary.
struct OperationCase {
  const char* name;
  void (*perform)(Screen&);
};
void PrintTo(const OperationCase& c, std::ostream* out) {
  *out << c.name;
}

// A type of its own, so EXPECT_THROW accepts the hook's exception and no other.
struct StepTaken {};

class OneStepPerOperation : public RasterTest,
                            public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OneStepPerOperation, TakesItsBoundaryBeforeTouchingAnything) {
  // Gives the page some content and moves the current point first; on a blank page, an early clear
  // would go unnoticed.
  screen.filled_box(40, 40, 200, 150, 6);
  screen.line(0, 0, 100, 60, 15);
  const Page before = screen.page(screen.active_page());
  const Point point = screen.current_point();
  StepHook take([] { throw StepTaken{}; });
  screen.report_steps_to(&take);
  EXPECT_THROW(GetParam().perform(screen), StepTaken);
  EXPECT_TRUE(screen.page(screen.active_page()) == before);
  EXPECT_EQ(screen.current_point(), point);

  int boundaries = 0;
  StepHook count([&] { ++boundaries; });
  // Replaces the throwing hook, so the second run can finish. It starts from the same page and
  // point, since the first run was stopped before changing either.
  screen.report_steps_to(&count);
  GetParam().perform(screen);
  EXPECT_EQ(boundaries, 1);
  // Without this, an operation that draws nothing would pass the unchanged-page check above for
  // the wrong reason.
  EXPECT_FALSE(screen.page(screen.active_page()) == before) << "the operation drew nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OneStepPerOperation,
    ::testing::Values(OperationCase{"clear", [](Screen& s) { s.clear_screen(); }},
                      OperationCase{"line", [](Screen& s) { s.line(10, 190, 300, 20, 14); }},
                      OperationCase{"line_to", [](Screen& s) { s.line_to(300, 20, 14); }},
                      OperationCase{"box", [](Screen& s) { s.box(20, 20, 220, 170, 14); }},
                      OperationCase{"filled_box",
                                    [](Screen& s) { s.filled_box(60, 60, 120, 120, 14); }},
                      OperationCase{"circle", [](Screen& s) { s.circle(128, 96, 70, 14); }},
                      OperationCase{"arc", [](Screen& s) { s.arc(128, 96, 40, 14, 0, 3.14); }},
                      OperationCase{"fill", [](Screen& s) { s.fill(250, 180, 14, 14); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kerbwise
