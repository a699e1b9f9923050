#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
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

// The golden image of a sign has the name of its file in the export.
std::string golden_name(int sign) {
  return std::string(sign < 10 ? "sign0" : "sign") + std::to_string(sign);
}

int at(const Page& page, int x, int y) {
  return page[y * kPageWidth + x];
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

Recording record(int sign) {
  Canvas canvas;
  return ::kerbwise::testing::record(canvas.screen, sign);
}

class EverySign : public ::testing::TestWithParam<int> {};

TEST_P(EverySign, StaysInItsPictureAreaAndItsColours) {
  const int sign = GetParam();
  const Page page = drawn(sign);
  // Signs 1 to 11 keep to a slightly smaller area than the signs after them.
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
  for (const int index : {0, kSignCount + 1, 255, -1, 256, INT_MIN, INT_MAX}) {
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
  for (const int index : {0, kSignCount + 1, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(sign_picture(index), Page{}) << index;
  }
}

// --- The signs as the learner sees them -----------------------------------------------------
// The golden images hold every pixel. These hold what the learner is to see in each picture, so
// that a wrong picture cannot pass once its golden image has been replaced: a sign's shape
// against the black screen, the colour of its edge, its colours, the black shapes on it, and
// that no two signs look alike.

// A shape on the page: whether each pixel belongs to it, row by row.
using Shape = std::vector<bool>;

// A sign as it stands out on the screen.
struct SignSeen {
  Shape shape;            // every pixel that black does not join to the page's corner
  std::set<int> edge;     // the colours of the shape's edge, the pixels beside the outside
  std::set<int> colours;  // every colour on the sign
  int black_pieces = 0;   // black shapes on the sign, each holding a 3 by 3 block: no
                          // line or speck; a line drawn aslant parts two
  int main_colour = 0;    // the colour of most of the sign
};

bool on_page(int x, int y) {
  return 0 <= x && x < kPageWidth && 0 <= y && y < kPageHeight;
}

// Whether (x, y) and the eight pixels around it are all of `colour`.
bool block_of(const Page& page, int x, int y, int colour) {
  for (int ny = y - 1; ny <= y + 1; ++ny) {
    for (int nx = x - 1; nx <= x + 1; ++nx) {
      if (!on_page(nx, ny) || at(page, nx, ny) != colour) return false;
    }
  }
  return true;
}

SignSeen seen(const Page& page) {
  Shape outside(page.size(), false);
  outside[0] = true;
  std::vector<std::pair<int, int>> pending{{0, 0}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    for (const auto& [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
      if (on_page(nx, ny) && at(page, nx, ny) == 0 && !outside[ny * kPageWidth + nx]) {
        outside[ny * kPageWidth + nx] = true;
        pending.push_back({nx, ny});
      }
    }
  }
  SignSeen sign;
  sign.shape.assign(page.size(), false);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (outside[y * kPageWidth + x]) continue;
      sign.shape[y * kPageWidth + x] = true;
      sign.colours.insert(at(page, x, y));
      for (const auto& [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
        if (!on_page(nx, ny) || outside[ny * kPageWidth + nx]) sign.edge.insert(at(page, x, y));
      }
    }
  }
  // Each black piece of the sign, filled in turn; pixels that touch only at a corner are apart.
  Shape counted(page.size(), false);
  const auto black_of_sign = [&](int x, int y) {
    const int i = y * kPageWidth + x;
    return on_page(x, y) && sign.shape[i] && page[i] == 0 && !counted[i];
  };
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (!black_of_sign(x, y)) continue;
      bool holds_a_block = false;
      counted[y * kPageWidth + x] = true;
      pending.push_back({x, y});
      while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        holds_a_block = holds_a_block || block_of(page, px, py, 0);
        for (const auto& [nx, ny] :
             {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
          if (!black_of_sign(nx, ny)) continue;
          counted[ny * kPageWidth + nx] = true;
          pending.push_back({nx, ny});
        }
      }
      if (holds_a_block) ++sign.black_pieces;
    }
  }
  std::map<int, int> areas;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (sign.shape[i]) ++areas[page[i]];
  }
  sign.main_colour = std::max_element(areas.begin(), areas.end(), [](const auto& a, const auto& b) {
                       return a.second < b.second;
                     })->first;
  return sign;
}

// The widths of a shape's rows that hold any of it, top first; across its columns, left first.
std::vector<int> widths(const Shape& shape, bool across_columns) {
  std::vector<int> lines;
  const int count = across_columns ? kPageWidth : kPageHeight;
  for (int line = 0; line < count; ++line) {
    int width = 0;
    for (int along = 0; along < (across_columns ? kPageHeight : kPageWidth); ++along) {
      width += across_columns ? shape[along * kPageWidth + line] : shape[line * kPageWidth + along];
    }
    if (width > 0) lines.push_back(width);
  }
  return lines;
}

bool is_rectangle(const Shape& shape) {
  const auto rows = widths(shape, false);
  const auto columns = widths(shape, true);
  return std::count(shape.begin(), shape.end(), true) ==
         static_cast<long>(rows.size() * columns.size());
}

// Lines that widen to the middle and narrow again, from a point at one end to one at the other.
bool pointed_at_both_ends(const std::vector<int>& lines) {
  const auto widest = std::max_element(lines.begin(), lines.end());
  const auto middle = static_cast<long>(lines.size() / 2);
  const long off_middle = std::labs((widest - lines.begin()) - middle);
  return lines.front() <= 2 && lines.back() <= 2 && std::is_sorted(lines.begin(), widest + 1) &&
         std::is_sorted(widest, lines.end(), std::greater<>()) &&
         off_middle < static_cast<long>(lines.size() / 10);
}

// Pointed at the top and bottom and at the left and right.
bool is_diamond(const Shape& shape) {
  return pointed_at_both_ends(widths(shape, false)) && pointed_at_both_ends(widths(shape, true));
}

// The shapes that several signs share; every other sign has one of its own.
enum class Outline { warning_diamond, plain_panel, white_panel, its_own };

// What the learner sees of each sign, as a few words describe it: its shape, the colour of most
// of it and of its edge, its colours, and the black shapes on it. One row per sign.
struct SeenCase {
  int sign;
  const char* brief;
  Outline outline;
  int main_colour;
  int edge;
  std::set<int> colours;
  int black_pieces;
};
void PrintTo(const SeenCase& c, std::ostream* out) {
  *out << "sign " << c.sign << ", " << c.brief;
}

using namespace colour;
constexpr auto kDiamond = Outline::warning_diamond;
constexpr auto kPanel = Outline::plain_panel;
constexpr auto kWhitePanel = Outline::white_panel;
constexpr auto kOwn = Outline::its_own;
// clang-format off
const std::vector<SeenCase> kSeen = {
    {1, "yellow pentagon", kOwn, yellow, yellow, {yellow}, 0},
    {2, "yellow disc crossed by a black X", kOwn, yellow, yellow, {black, yellow}, 1},
    {3, "yellow pennant", kOwn, yellow, yellow, {yellow}, 0},
    {4, "red triangle, white inside", kOwn, red, red, {red, white}, 0},
    {5, "red octagon", kOwn, red, red, {red}, 0},
    {6, "warning diamond in brown", kDiamond, brown, brown, {brown}, 0},
    // The arrow's two pieces show on both sides of the slash.
    {7, "black right-turn arrow, ring", kWhitePanel, white, white, {black, red, white}, 2},
    // The slash is painted over the arrow and cuts it in two.
    {8, "black U-turn arrow, ring", kWhitePanel, white, white, {black, red, white}, 2},
    {9, "walking figure and crossing bars", kDiamond, yellow, yellow, {black, yellow}, 3},
    {10, "truck on a slope", kDiamond, yellow, yellow, {black, yellow}, 1},
    {11, "merging arrow", kDiamond, yellow, yellow, {black, yellow}, 1},
    // The brown stays inside the red: it reaches no edge.
    {12, "red triangle around a brown triangle", kOwn, red, red, {red, brown}, 0},
    {13, "black cross", kDiamond, yellow, yellow, {black, yellow}, 1},
    // The white bar lies within the disc: the disc stays one black piece.
    {14, "red square, black disc, white bar", kOwn, red, red, {black, red, white}, 1},
    // The housing holds the lights.
    {15, "signal with red, yellow and green lights", kDiamond, yellow, yellow, {black, green, red, yellow}, 1},
    // The arrow is one solid shape.
    {16, "black arrow curving right", kDiamond, yellow, yellow, {black, yellow}, 1},
    {17, "plain panel, brown", kPanel, brown, brown, {brown}, 0},
    {18, "black side-road bars", kDiamond, yellow, yellow, {black, yellow}, 1},
    {19, "plain panel, blue", kPanel, blue, blue, {blue}, 0},
    {20, "plain panel, green", kPanel, green, green, {green}, 0},
    {21, "plain panel, white", kPanel, white, white, {white}, 0},
    // A solid arrow inside the outline: the black inside is one piece around it.
    {22, "brown outline of the panel, brown arrow", kPanel, black, brown, {black, brown}, 1},
};
// clang-format on

class SignLooks : public ::testing::TestWithParam<SeenCase> {};

TEST_P(SignLooks, AsItsFewWordsDescribeIt) {
  const SeenCase& c = GetParam();
  const SignSeen sign = seen(drawn(c.sign));
  EXPECT_EQ(sign.edge, std::set<int>{c.edge});
  EXPECT_EQ(sign.colours, c.colours);
  EXPECT_EQ(sign.black_pieces, c.black_pieces);
  EXPECT_EQ(sign.main_colour, c.main_colour);
}

INSTANTIATE_TEST_SUITE_P(Signs, SignLooks, ::testing::ValuesIn(kSeen), [](const auto& param_info) {
  return "sign" + std::to_string(param_info.param.sign);
});

// A new sign comes with the words for what it shows.
TEST(SignLooksTable, DescribesEverySignInOrder) {
  ASSERT_EQ(kSeen.size(), static_cast<std::size_t>(kSignCount));
  for (int sign = 1; sign <= kSignCount; ++sign) EXPECT_EQ(kSeen[sign - 1].sign, sign);
}

// The warnings share one shape, a diamond; the plain panels one, a rectangle wider than tall;
// the white panels one, a rectangle; every other sign has a shape of its own.
TEST(SignShapes, SharedWhereTheSignsAreOfOneKindAndTheirOwnElsewhere) {
  std::vector<Shape> shapes;
  for (const SeenCase& c : kSeen) shapes.push_back(seen(drawn(c.sign)).shape);
  for (std::size_t a = 0; a < kSeen.size(); ++a) {
    for (std::size_t b = a + 1; b < kSeen.size(); ++b) {
      const bool one_kind = kSeen[a].outline == kSeen[b].outline && kSeen[a].outline != kOwn;
      EXPECT_EQ(shapes[a] == shapes[b], one_kind)
          << "signs " << kSeen[a].sign << " and " << kSeen[b].sign;
    }
    const Outline outline = kSeen[a].outline;
    EXPECT_EQ(is_diamond(shapes[a]), outline == kDiamond) << "sign " << kSeen[a].sign;
    if (outline == kPanel || outline == kWhitePanel) {
      EXPECT_TRUE(is_rectangle(shapes[a])) << "sign " << kSeen[a].sign;
    }
  }
  const auto is_wide = [](const Shape& shape) {
    return widths(shape, true).size() > widths(shape, false).size();
  };
  for (std::size_t a = 0; a < kSeen.size(); ++a) {
    if (kSeen[a].outline != kPanel) continue;
    EXPECT_TRUE(is_wide(shapes[a])) << "sign " << kSeen[a].sign;
  }
}

// The learner names a sign from its picture alone: any two differ in at least a block of 40 by
// 25 pixels, as crossroad and side road do by the crossroad's right arm.
TEST(SignShapes, NoTwoSignsLookAlike) {
  std::vector<Page> pages(kSignCount + 1);
  for (int sign = 1; sign <= kSignCount; ++sign) pages[sign] = drawn(sign);
  for (int a = 1; a <= kSignCount; ++a) {
    for (int b = a + 1; b <= kSignCount; ++b) {
      int differ = 0;
      for (std::size_t i = 0; i < pages[a].size(); ++i) differ += pages[a][i] != pages[b][i];
      EXPECT_GE(differ, 1000) << "signs " << a << " and " << b;
    }
  }
}

}  // namespace
}  // namespace kerbwise
