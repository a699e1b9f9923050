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

namespace kerbwise {
namespace {

using PointSet = std::set<std::pair<int, int>>;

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

// A picture as it grows: the page and the current point at every step boundary of one
// draw_sign, then the finished page. Operation k turns pages[k] into pages[k + 1].
struct Recording {
  std::vector<Page> pages;
  std::vector<Point> points;

  int operations() const { return static_cast<int>(pages.size()) - 1; }
  const Page& finished() const { return pages.back(); }
  const Page& before(int operation) const { return pages[operation]; }
  const Page& after(int operation) const { return pages[operation + 1]; }
  Point point_after(int operation) const { return points[operation + 1]; }
};

Recording record(int sign) {
  Canvas canvas;
  Recording recording;
  canvas.screen.set_step_hook([&] {
    recording.pages.push_back(canvas.page());
    recording.points.push_back(canvas.screen.current_point());
  });
  draw_sign(canvas.screen, sign);
  recording.pages.push_back(canvas.page());
  recording.points.push_back(canvas.screen.current_point());
  return recording;
}

struct Fill {
  int x, y, colour, border;
};

// Every fill of every picture in drawing order: seed, colour, border.
const std::array<std::vector<Fill>, kSignCount + 1> kFills = {{
    {},
    {{116, 28, 14, 14}},
    {{128, 96, 14, 14}, {128, 96, 0, 0}},
    {{64, 52, 14, 14}},
    {{30, 20, 4, 4}, {60, 40, 15, 15}},
    {{88, 26, 4, 4}},
    {{116, 16, 6, 6}},
    {{128, 39, 4, 4}, {110, 52, 4, 4}, {112, 100, 0, 0}, {140, 80, 0, 0}},
    {{92, 110, 0, 0}, {72, 88, 4, 4}, {110, 52, 4, 4}},
    {{116, 14, 14, 14}, {108, 42, 0, 0}, {116, 60, 0, 0}},
    {{116, 14, 14, 14},
     {163, 93, 0, 0},
     {82, 112, 0, 0},
     {100, 106, 0, 0},
     {150, 90, 0, 0},
     {80, 105, 0, 0}},
    {{116, 14, 14, 14}, {116, 37, 0, 0}},
    {{104, 16, 4, 4}, {124, 40, 6, 4}},
    {{116, 14, 14, 14}},
    {{120, 32, 4, 4}, {76, 84, 15, 4}},
    {{116, 64, 4, 4}, {116, 92, 14, 14}, {116, 120, 2, 2}, {116, 18, 14, 14}},
    {{116, 15, 14, 14}, {132, 44, 0, 0}},
    {},
    {{116, 16, 14, 14}},
    {},
    {},
    {},
    {{54, 114, 6, 6}},
}};

// The operations that were the sign's fills, in order: a fill leaves the current point on its
// seed, found the seed off its border colour, and painted it. No value where a fill is missing or
// painted nothing.
std::optional<std::vector<int>> fill_operations(const Recording& recording, int sign) {
  std::vector<int> found;
  const std::vector<Fill>& fills = kFills[sign];
  for (int op = 0; op < recording.operations() && found.size() < fills.size(); ++op) {
    const Fill& fill = fills[found.size()];
    if (recording.point_after(op) == Point{fill.x, fill.y} &&
        at(recording.before(op), fill.x, fill.y) != fill.border &&
        at(recording.after(op), fill.x, fill.y) == fill.colour) {
      found.push_back(op);
    }
  }
  if (found.size() != fills.size()) return std::nullopt;
  return found;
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

// 64-bit FNV-1a of a page, row by row.
std::uint64_t page_hash(const Page& page) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::uint8_t pixel : page) {
    hash ^= pixel;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Each picture as it was looked at, exported to PNG, and found to match its description.
constexpr std::array<std::uint64_t, kSignCount + 1> kGoldenHashes = {
    0,
    0x345b00a10939f7cb,  // 1
    0x7034d8b3832f9f85,  // 2
    0xb1c0a54bef5f09eb,  // 3
    0xc4c7be97c79c65c2,  // 4
    0x0006160d868829e1,  // 5
    0x7e7413946d6b4983,  // 6
    0xb64ca00fdfd8057e,  // 7
    0x8f3411e38d9558bf,  // 8
    0x921a183b6b1ddd2b,  // 9
    0xc6c6d6194a146eeb,  // 10
    0xfebb3980695839c5,  // 11
    0x091b896cee9d493b,  // 12
    0x635622071abd2965,  // 13
    0x6b37015ef15d2166,  // 14
    0x6e41e9578fb884bd,  // 15
    0x451c5f0af5b0ef4b,  // 16
    0x6c6e9dc77f4944d3,  // 17
    0xbd272f6f056229a5,  // 18
    0x0916a1dd1e1fc39a,  // 19
    0xbc68096c50fce2ff,  // 20
    0x3684a6edc8230880,  // 21
    0xe33dd32180f42e93,  // 22
};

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

TEST_P(EverySign, EveryFillFindsItsSeedOffTheBorderAndPaints) {
  const int sign = GetParam();
  const Recording recording = record(sign);
  EXPECT_TRUE(fill_operations(recording, sign).has_value());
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

TEST_P(EverySign, MatchesThePictureLookedAtByEye) {
  const int sign = GetParam();
  const std::uint64_t hash = page_hash(drawn(sign));
  EXPECT_EQ(hash, kGoldenHashes[sign])
      << "sign " << sign << " now hashes to 0x" << std::hex << hash
      << "; export the signs, look at the picture, and only then take the new hash";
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
    canvas.screen.set_step_hook([&] { ++steps; });
    draw_sign(canvas.screen, index);
    EXPECT_EQ(canvas.page(), before) << index;
    EXPECT_EQ(canvas.screen.current_point(), (Point{319, 0})) << index;
    EXPECT_EQ(steps, 0) << index;
  }
}

TEST(DrawSign, AnswerLettersRunFromAToV) {
  EXPECT_EQ(answer_letter(1), 'A');
  EXPECT_EQ(answer_letter(22), 'V');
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
  const auto fills = fill_operations(recording, 16);
  ASSERT_TRUE(fills.has_value());
  // The arrow's fill stays within the arrow; the rest of the diamond keeps its yellow.
  expect_changes_within(recording, fills->back(), 84, 38, 146, 126);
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
  const auto fills = fill_operations(recording, 7);
  ASSERT_TRUE(fills.has_value());
  // The upright bar and the arm with its head fill inside their own outlines.
  expect_changes_within(recording, (*fills)[2], 108, 72, 120, 112);
  expect_changes_within(recording, (*fills)[3], 128, 64, 160, 88);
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
  const auto fills = fill_operations(recording, 8);
  ASSERT_TRUE(fills.has_value());
  // The arrow's fill covers the head and the bend and nothing outside the arrow.
  expect_changes_within(recording, (*fills)[0], 80, 53, 170, 114);
  const Page& arrow = recording.after((*fills)[0]);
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
    const auto fills = fill_operations(recording, sign);
    ASSERT_TRUE(fills.has_value()) << "sign " << sign;
    const Page& page = recording.after(fills->front());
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
