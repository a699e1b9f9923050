#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "signs/signs.h"
#include "tests/support/golden_page.h"
#include "tests/support/picture_recording.h"
#include "tests/support/step_hook.h"

namespace kerbwise {
namespace {

using ::kerbwise::testing::golden_page_fault;
using ::kerbwise::testing::Recording;
using ::kerbwise::testing::StepHook;
using PointSet = std::set<std::pair<int, int>>;

// The golden image of a sign has the name of its file in the export.
std::string golden_name(int sign) {
  return std::string(sign < 10 ? "sign0" : "sign") + std::to_string(sign);
}

int at(const Page& page, int x, int y) {
  return page[y * kPageWidth + x];
}

PointSet pixels_of(const Page& page, int colour) {
  PointSet points;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (at(page, x, y) == colour) points.insert({x, y});
    }
  }
  return points;
}

PointSet rectangle(int left, int top, int right, int bottom) {
  PointSet points;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) points.insert({x, y});
  }
  return points;
}

PointSet differing(const Page& a, const Page& b) {
  PointSet points;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (at(a, x, y) != at(b, x, y)) points.insert({x, y});
    }
  }
  return points;
}

struct Canvas {
  Canvas() { screen.set_graphics_mode(); }
  const Page& page() const { return screen.page(screen.active_page()); }

  HeadlessHost host;
  Screen screen{host};
};

Page drawn(int sign) {
  Canvas canvas;
  draw_sign(canvas.screen, sign);
  return canvas.page();
}

// The pixels one outline leaves on an empty page, drawn in white.
PointSet outline(const std::function<void(Screen&)>& draw) {
  Canvas canvas;
  draw(canvas.screen);
  return pixels_of(canvas.page(), colour::white);
}

// Tells inside from outside of a closed outline row by row: a pixel is within the outline when
// it lies between the outline's leftmost and rightmost pixel of its row.
class Region {
 public:
  explicit Region(const PointSet& outline) : outline_(outline) {
    rows_.fill({kPageWidth, -1});
    for (const auto& [x, y] : outline) {
      auto& [left, right] = rows_[y];
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  bool within(int x, int y) const {
    const auto& [left, right] = rows_[y];
    return left <= x && x <= right;
  }
  // Within, and not on the outline itself.
  bool inside(int x, int y) const { return within(x, y) && !outline_.contains({x, y}); }

 private:
  PointSet outline_;
  std::array<std::pair<int, int>, kPageHeight> rows_;
};

// The pixels of (x, y)'s colour that touch it, also diagonally.
PointSet connected(const Page& page, int x, int y) {
  const int colour = at(page, x, y);
  PointSet reached{{x, y}};
  std::vector<std::pair<int, int>> pending{{x, y}};
  while (!pending.empty()) {
    const auto [px, py] = pending.back();
    pending.pop_back();
    for (int ny = py - 1; ny <= py + 1; ++ny) {
      for (int nx = px - 1; nx <= px + 1; ++nx) {
        if (nx < 0 || nx >= kPageWidth || ny < 0 || ny >= kPageHeight) continue;
        if (at(page, nx, ny) == colour && reached.insert({nx, ny}).second) {
          pending.push_back({nx, ny});
        }
      }
    }
  }
  return reached;
}

PointSet circle_outline(int x, int y, int radius) {
  return outline([=](Screen& s) { s.circle(x, y, radius, colour::white); });
}

PointSet diamond_outline() {
  return outline([](Screen& s) {
    s.line(116, 12, 202, 92, colour::white);
    s.line_to(116, 168, colour::white);
    s.line_to(28, 92, colour::white);
    s.line_to(116, 12, colour::white);
  });
}

Recording record(int sign) {
  Canvas canvas;
  return ::kerbwise::testing::record(canvas.screen, sign);
}

// The fill seeded at `seed`: the first operation that leaves the current point on the seed and
// paints the seed's pixel. No value when there is none.
std::optional<int> fill_from(const Recording& recording, Point seed) {
  for (int op = 1; op < recording.operations(); ++op) {
    if (recording.point_after(op) == seed &&
        at(recording.before(op), seed.x, seed.y) != at(recording.after(op), seed.x, seed.y)) {
      return op;
    }
  }
  return std::nullopt;
}

// The first operation that changes the pixel at (x, y). No value when none does.
std::optional<int> first_change_at(const Recording& recording, int x, int y) {
  for (int op = 0; op < recording.operations(); ++op) {
    if (at(recording.before(op), x, y) != at(recording.after(op), x, y)) return op;
  }
  return std::nullopt;
}

// What a fill changed, which must lie within the box around the outline it fills.
void expect_changes_within(const Recording& recording, int op, int left, int top, int right,
                           int bottom) {
  const PointSet changed = differing(recording.before(op), recording.after(op));
  EXPECT_FALSE(changed.empty());
  for (const auto& [x, y] : changed) {
    EXPECT_TRUE(left <= x && x <= right && top <= y && y <= bottom) << x << "," << y;
  }
}

class EverySign : public ::testing::TestWithParam<int> {};

TEST_P(EverySign, StaysInItsPictureAreaAndItsColours) {
  const int sign = GetParam();
  const Page page = drawn(sign);
  // Signs 1 to 11 keep to a slightly smaller area than signs 12 to 22.
  const bool early = sign <= 11;
  const int left = early ? 20 : 16, top = early ? 10 : 8, right = early ? 232 : 224, bottom = 170;
  const std::set<int> colours = {0, 1, 2, 4, 6, 14, 15};
  int coloured = 0;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const int c = at(page, x, y);
      EXPECT_TRUE(colours.contains(c)) << x << "," << y << " colour " << c;
      if (c == 0) continue;
      ++coloured;
      EXPECT_TRUE(left <= x && x <= right && top <= y && y <= bottom) << x << "," << y;
    }
  }
  EXPECT_GT(coloured, 0);
}

TEST_P(EverySign, IsTheSameWhateverWasOnThePageBefore) {
  const int sign = GetParam();
  const Page fresh = drawn(sign);
  Canvas canvas;
  canvas.screen.filled_box(0, 0, kPageWidth - 1, kPageHeight - 1, 5);
  canvas.screen.print_text("LEFT OVER", LineEnding::stay);
  draw_sign(canvas.screen, sign);
  EXPECT_EQ(canvas.page(), fresh) << "after a dirty page";
  for (int before = 1; before <= kSignCount; ++before) {
    draw_sign(canvas.screen, before);
    draw_sign(canvas.screen, sign);
    EXPECT_EQ(canvas.page(), fresh) << "after sign " << before;
  }
}

// A step that changes nothing is a fill seeded on its own border, a shape off the page or
// drawn over itself in its own colour: a slip in the picture, whatever the finished page shows.
TEST_P(EverySign, EveryDrawingStepChangesAPixel) {
  const int sign = GetParam();
  const Recording recording = record(sign);
  ASSERT_GT(recording.drawing_steps(), 0);
  for (int op = 1; op < recording.operations(); ++op) {
    EXPECT_NE(recording.before(op), recording.after(op)) << "drawing step " << op;
  }
}

TEST_P(EverySign, ClearsFirstAndLeavesPageZeroAloneWhenPageOneIsActive) {
  const int sign = GetParam();
  Canvas canvas;
  draw_sign(canvas.screen, 5);
  const Page shown = canvas.page();
  canvas.screen.set_pages(1, 0);
  canvas.screen.filled_box(0, 0, kPageWidth - 1, kPageHeight - 1, 3);
  draw_sign(canvas.screen, sign);
  EXPECT_EQ(canvas.screen.page(0), shown);
  EXPECT_EQ(canvas.screen.page(1), drawn(sign));
  EXPECT_EQ(canvas.screen.active_page(), 1);
  EXPECT_EQ(canvas.screen.visible_page(), 0);
}

// The export and the icon draw the sign on a page of their own, with no screen and no host.
TEST_P(EverySign, DrawnOnABarePageIsThePageTheScreenShows) {
  const int sign = GetParam();
  EXPECT_EQ(sign_picture(sign), drawn(sign));
}

// The golden images are the pictures as they were looked at and found to match their
// descriptions; tests/golden/signNN.png, like the export's files.
TEST_P(EverySign, MatchesThePictureLookedAtByEye) {
  const int sign = GetParam();
  EXPECT_EQ(golden_page_fault(drawn(sign), golden_name(sign)), "");
}

INSTANTIATE_TEST_SUITE_P(Signs, EverySign, ::testing::Range(1, kSignCount + 1),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return "sign" + std::to_string(param_info.param);
                         });

TEST(DrawSign, IndexesOutsideTheTableDrawNothingAndTakeNoStep) {
  for (const int index : {0, 23, 255, -1, 256, INT_MIN, INT_MAX}) {
    Canvas canvas;
    draw_sign(canvas.screen, 12);
    canvas.screen.line(0, 199, 319, 0, 3);
    const Page before = canvas.page();
    int steps = 0;
    StepHook count([&] { ++steps; });
    canvas.screen.report_steps_to(&count);
    draw_sign(canvas.screen, index);
    EXPECT_EQ(canvas.page(), before) << index;
    EXPECT_EQ(canvas.screen.current_point(), (Point{319, 0})) << index;
    EXPECT_EQ(steps, 0) << index;
  }
}

TEST(SignPicture, IndexesOutsideTheCatalogueGiveABlackPage) {
  for (const int index : {0, 23, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(sign_picture(index), Page{}) << index;
  }
}

TEST(SignPictures, RailroadRimIsYellowAgainAndNothingReachesOutside) {
  const Page page = drawn(2);
  const PointSet rim = circle_outline(128, 96, 75);
  const Region disc(rim);
  for (const auto& [x, y] : rim) EXPECT_EQ(at(page, x, y), colour::yellow) << x << "," << y;
  EXPECT_EQ(at(page, 128, 96), colour::black);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (!disc.within(x, y)) {
        EXPECT_EQ(at(page, x, y), 0) << x << "," << y;
      }
    }
  }
  // All four arms of the X are black.
  for (const auto& [x, y] : {std::pair{90, 60}, {166, 60}, {90, 132}, {166, 132}}) {
    EXPECT_EQ(at(page, x, y), colour::black) << x << "," << y;
  }
}

TEST(SignPictures, PlainPanelsColourExactlyTheirRectangle) {
  const PointSet panel = rectangle(20, 80, 170, 170);
  ASSERT_EQ(panel.size(), 151u * 91u);
  for (const auto& [sign, colour] : {std::pair{17, colour::brown},
                                     {19, colour::blue},
                                     {20, colour::green},
                                     {21, colour::white}}) {
    const Page page = drawn(sign);
    EXPECT_EQ(pixels_of(page, colour), panel) << "sign " << sign;
    EXPECT_EQ(pixels_of(page, 0).size(), page.size() - panel.size()) << "sign " << sign;
  }
}

TEST(SignPictures, DetourIsAnOutlinedPanelAroundASolidArrow) {
  const Page page = drawn(22);
  for (int x = 20; x <= 170; ++x) {
    EXPECT_EQ(at(page, x, 80), colour::brown);
    EXPECT_EQ(at(page, x, 170), colour::brown);
  }
  EXPECT_EQ(at(page, 80, 125), colour::brown);   // shaft
  EXPECT_EQ(at(page, 125, 125), colour::brown);  // head
  EXPECT_EQ(at(page, 30, 100), colour::black);   // the panel stays black inside
  EXPECT_EQ(at(page, 160, 160), colour::black);
}

TEST(SignPictures, DoNotEnterHasWhiteOnlyInsideItsBarAndABlackDisc) {
  const Page page = drawn(14);
  EXPECT_EQ(pixels_of(page, colour::white), rectangle(73, 81, 183, 111));
  const PointSet rim = circle_outline(128, 96, 70);
  const Region disc(rim);
  const auto on_bar = [](int x, int y) { return 72 <= x && x <= 184 && 80 <= y && y <= 112; };
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const bool in_square = 53 <= x && x <= 204 && 21 <= y && y <= 170;
      if (disc.inside(x, y) && !on_bar(x, y)) {
        EXPECT_EQ(at(page, x, y), 0) << x << "," << y;
      } else if (in_square && !disc.within(x, y)) {
        EXPECT_EQ(at(page, x, y), colour::red) << x << "," << y;
      }
    }
  }
  for (const auto& [x, y] : rim) EXPECT_EQ(at(page, x, y), colour::red);
  for (int x = 72; x <= 184; ++x) EXPECT_EQ(at(page, x, 80), colour::red);
}

TEST(SignPictures, CrossroadAndSideRoadDifferOnlyInTheRightArm) {
  const Page crossroad = drawn(13);
  const Page side_road = drawn(18);
  const PointSet arm = rectangle(129, 80, 168, 104);
  ASSERT_EQ(arm.size(), 1000u);
  EXPECT_EQ(differing(crossroad, side_road), arm);
  for (const auto& [x, y] : arm) {
    EXPECT_EQ(at(crossroad, x, y), colour::black);
    EXPECT_EQ(at(side_road, x, y), colour::yellow);
  }
}

TEST(SignPictures, TrafficLightHousingHoldsOnlyItsLights) {
  const Page page = drawn(15);
  const Region red_light(circle_outline(116, 64, 10));
  const Region yellow_light(circle_outline(116, 92, 10));
  const Region green_light(circle_outline(116, 120, 10));
  std::set<int> seen;
  for (int y = 49; y <= 135; ++y) {
    for (int x = 93; x <= 139; ++x) {
      const int c = at(page, x, y);
      seen.insert(c);
      const Region* light = c == colour::red      ? &red_light
                            : c == colour::yellow ? &yellow_light
                            : c == colour::green  ? &green_light
                                                  : nullptr;
      if (c != 0) {
        ASSERT_NE(light, nullptr) << x << "," << y << " colour " << c;
        EXPECT_TRUE(light->within(x, y)) << x << "," << y << " colour " << c;
      }
    }
  }
  EXPECT_EQ(seen, (std::set<int>{0, 2, 4, 14}));
  // The diamond around the housing is yellow, the housing outline too.
  EXPECT_EQ(at(page, 116, 20), colour::yellow);
  EXPECT_EQ(at(page, 60, 92), colour::yellow);
  for (int y = 48; y <= 136; ++y) EXPECT_EQ(at(page, 92, y), colour::yellow);
}

TEST(SignPictures, RoadCurveArrowIsOneSolidShape) {
  const Recording recording = record(16);
  const Page& page = recording.finished();
  for (int y = 38; y <= 78; ++y) EXPECT_EQ(at(page, 128, y), colour::black) << "y " << y;
  for (int y = 88; y <= 126; ++y) {
    for (int x = 84; x <= 104; ++x) EXPECT_EQ(at(page, x, y), colour::black) << x << "," << y;
  }
  const auto arrow_fill = fill_from(recording, {132, 44});
  ASSERT_TRUE(arrow_fill.has_value());
  // The arrow's fill stays within the arrow; the rest of the diamond keeps its yellow.
  expect_changes_within(recording, *arrow_fill, 84, 38, 146, 126);
  const Region diamond(diamond_outline());
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const bool in_arrow_box = 84 <= x && x <= 146 && 38 <= y && y <= 126;
      if (diamond.within(x, y) && !in_arrow_box) {
        EXPECT_EQ(at(page, x, y), colour::yellow) << x << "," << y;
      }
    }
  }
}

// Whether (x, y) lies well inside the slash, between its two red lines.
bool on_slash(int x, int y) {
  // Upper line (106,46)-(166,116), lower line (94,54)-(154,126), as y = f(x) scaled by 60.
  const int upper = 60 * 46 + (x - 106) * 70;
  const int lower = 60 * 54 + (x - 94) * 72;
  return 60 * y > upper + 90 && 60 * y < lower - 90;
}

TEST(SignPictures, NoRightTurnArrowShowsOnBothSidesOfTheSlash) {
  const Recording recording = record(7);
  const auto bar_fill = fill_from(recording, {112, 100});
  const auto arm_fill = fill_from(recording, {140, 80});
  ASSERT_TRUE(bar_fill.has_value());
  ASSERT_TRUE(arm_fill.has_value());
  // The upright bar and the arm with its head fill inside their own outlines.
  expect_changes_within(recording, *bar_fill, 108, 72, 120, 112);
  expect_changes_within(recording, *arm_fill, 128, 64, 160, 88);
  // The two pieces touch neither each other nor anything else black.
  const Page& page = recording.finished();
  const PointSet bar = connected(page, 112, 100);
  const PointSet arm = connected(page, 140, 80);
  EXPECT_FALSE(bar.contains({140, 80}));
  for (const auto& [x, y] : bar) EXPECT_TRUE(108 <= x && x <= 120 && 72 <= y && y <= 112);
  for (const auto& [x, y] : arm) EXPECT_TRUE(128 <= x && x <= 160 && 64 <= y && y <= 88);
  const Region ring(circle_outline(128, 88, 60));
  for (int y = 60; y <= 115; ++y) {
    for (int x = 104; x <= 164; ++x) {
      if (ring.within(x, y) && on_slash(x, y)) {
        EXPECT_EQ(at(page, x, y), colour::red) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(at(page, 112, 100), colour::black);
  EXPECT_EQ(at(page, 150, 76), colour::black);
}

TEST(SignPictures, NoUTurnSlashIsPaintedOverTheArrow) {
  const Recording recording = record(8);
  const auto arrow_fill = fill_from(recording, {92, 110});
  ASSERT_TRUE(arrow_fill.has_value());
  // The arrow's fill covers the head and the bend and nothing outside the arrow.
  expect_changes_within(recording, *arrow_fill, 80, 53, 170, 114);
  const Page& arrow = recording.after(*arrow_fill);
  EXPECT_EQ(at(arrow, 128, 57), colour::black);  // top of the bend
  EXPECT_EQ(at(arrow, 92, 105), colour::black);  // head
  EXPECT_EQ(at(arrow, 128, 70), colour::white);  // inside the bend
  const Page& page = recording.finished();
  const Region ring(circle_outline(128, 88, 60));
  int crossed = 0;
  for (int y = 40; y <= 130; ++y) {
    for (int x = 90; x <= 170; ++x) {
      if (!ring.within(x, y) || !on_slash(x, y)) continue;
      EXPECT_EQ(at(page, x, y), colour::red) << x << "," << y;
      if (at(arrow, x, y) == colour::black) ++crossed;
    }
  }
  EXPECT_GT(crossed, 0);
  EXPECT_EQ(at(page, 165, 105), colour::black);  // the right leg beside the slash
}

TEST(SignPictures, SlowVehicleBrownStaysInsideTheInnerOutline) {
  const Page page = drawn(12);
  const PointSet inner = outline([](Screen& s) {
    s.line(124, 32, 196, 128, colour::white);
    s.line_to(48, 128, colour::white);
    s.line_to(124, 32, colour::white);
  });
  const Region triangle(inner);
  for (const auto& [x, y] : inner) EXPECT_EQ(at(page, x, y), colour::red) << x << "," << y;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      EXPECT_EQ(at(page, x, y) == colour::brown, triangle.inside(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(at(page, 104, 16), colour::red);
  EXPECT_EQ(at(page, 30, 130), colour::red);
}

TEST(SignPictures, WarningDiamondFillCoversItsWholeInside) {
  const Region diamond(diamond_outline());
  for (const int sign : {6, 9, 10, 11, 13, 16, 18}) {
    const Recording recording = record(sign);
    // The diamond's fill is the first step to reach its centre.
    const auto diamond_fill = first_change_at(recording, 116, 92);
    ASSERT_TRUE(diamond_fill.has_value()) << "sign " << sign;
    const Page& page = recording.after(*diamond_fill);
    const int colour = sign == 6 ? colour::brown : colour::yellow;
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        EXPECT_EQ(at(page, x, y), diamond.within(x, y) ? colour : 0)
            << "sign " << sign << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace kerbwise
