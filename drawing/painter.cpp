/*
 * Turns lines, boxes, circles, arcs and fills into colour numbers on one page. Each public step
 * calls before_step first, then paints and sets the current point, and ends with after_drawing,
 * except that a fill with nothing to paint returns before that last call. Lines and box outlines
 * go through plot_line, circles and arcs through midpoint_circle, and these and filled_box write
 * through set_pixel, which clips; fill checks its own bounds and writes the page directly.
 */
#include "drawing/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace kerbwise {

namespace {

// Vertical offsets of circles are scaled for pixels 1.2 times taller than wide.
constexpr int aspect_scaled(int v) {
  // Adding 128 rounds to the nearest: 100 gives 21428 / 256 = 83. That holds for v of 0 or more,
  // so midpoint_circle negates only afterwards.
  return (213 * v + 128) / 256;
}

// The program's angles are 0, 1.57 and 3.14; they stand for the exact right, top and left.
double snapped_angle(double angle) {
  constexpr double quarter = std::numbers::pi / 2;
  const double quarters = std::round(angle / quarter);
  // 1.57 is 0.0008 short of π/2 and 3.14 is 0.0016 short of π, so both snap. Otherwise an arc
  // ending at 3.14 would lose its leftmost point, whose angle is the full π.
  return std::abs(angle - quarters * quarter) < 0.005 ? quarters * quarter : angle;
}

// The midpoint circle: calls plot(dx, dy, ux, uy) for each of the eight points of every step,
// with (dx, dy) the offset on the page and (ux, uy) the unscaled circle point, y upwards.
template <typename Plot>
void midpoint_circle(int radius, Plot plot) {
  int a = 0;
  int b = std::max(radius, 0);
  // While e is negative b stays, else it shrinks by one. Radius 3 visits (0, 3), (1, 3) and (2, 2)
  // with e at -2, 1 and 2; a radius of 0 or less plots just the centre.
  int e = 1 - b;
  for (;;) {
    for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, a}}) {
      const int sv = aspect_scaled(v);
      plot(u, -sv, u, v);
      plot(-u, -sv, -u, v);
      plot(u, sv, u, -v);
      plot(-u, sv, -u, -v);
    }
    if (a >= b) break;
    if (e >= 0) {
      e += 2 * (a - b) + 5;
      --b;
    } else {
      e += 2 * a + 3;
    }
    ++a;
  }
}

}  // namespace

void Painter::set_pixel(int x, int y, int colour) {
  // Without the x test, x = 320 would land on the first pixel of the next row.
  if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight) return;
  (*page_)[y * kPageWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

void Painter::plot_line(int x1, int y1, int x2, int y2, int colour) {
  // Always going rightwards makes a line cover the same pixels from either end, although the
  // rounding below is uneven.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const int y_step = y2 < y1 ? -1 : 1;
  const bool x_major = dx > dy;
  const long long major = x_major ? dx : dy;
  const long long minor = x_major ? dy : dx;
  // From (0, 0) to (4, 1), j = 1 already gives (4 + 12) / 16 = 1; at j = major the result is
  // exactly minor, so the end point is met.
  for (long long j = 0; j <= major; ++j) {
    // floor(j × minor / major + 3/4), in whole numbers.
    const long long across = major == 0 ? 0 : (4 * j * minor + 3 * major) / (4 * major);
    if (x_major) {
      set_pixel(static_cast<int>(x1 + j), static_cast<int>(y1 + y_step * across), colour);
    } else {
      set_pixel(static_cast<int>(x1 + across), static_cast<int>(y1 + y_step * j), colour);
    }
  }
}

void Painter::line(int x1, int y1, int x2, int y2, int colour) {
  before_step();
  plot_line(x1, y1, x2, y2, colour);
  current_point_ = {x2, y2};
  after_drawing();
}

void Painter::line_to(int x, int y, int colour) {
  before_step();
  plot_line(current_point_.x, current_point_.y, x, y, colour);
  current_point_ = {x, y};
  after_drawing();
}

void Painter::box(int x1, int y1, int x2, int y2, int colour) {
  before_step();
  plot_line(x1, y1, x2, y1, colour);
  plot_line(x2, y1, x2, y2, colour);
  plot_line(x2, y2, x1, y2, colour);
  plot_line(x1, y2, x1, y1, colour);
  current_point_ = {x2, y2};
  after_drawing();
}

void Painter::filled_box(int x1, int y1, int x2, int y2, int colour) {
  before_step();
  // Clamping bounds the loops; a box wholly off the page gets left > right or top > bottom and
  // paints nothing.
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kPageWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kPageHeight - 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) set_pixel(x, y, colour);
  }
  current_point_ = {x2, y2};
  after_drawing();
}

void Painter::circle(int x, int y, int radius, int colour) {
  before_step();
  midpoint_circle(radius, [&](int dx, int dy, int, int) { set_pixel(x + dx, y + dy, colour); });
  current_point_ = {x, y};
  after_drawing();
}

void Painter::arc(int x, int y, int radius, int colour, double from, double to) {
  before_step();
  const double start = snapped_angle(from);
  const double stop = snapped_angle(to);
  midpoint_circle(radius, [&](int dx, int dy, int ux, int uy) {
    double angle = std::atan2(static_cast<double>(uy), static_cast<double>(ux));
    if (angle < 0) angle += 2 * std::numbers::pi;
    // A start beyond stop means the arc passes through 0: 4.71 to 1.57 is the right half.
    const bool inside =
        start <= stop ? angle >= start && angle <= stop : angle >= start || angle <= stop;
    if (inside) set_pixel(x + dx, y + dy, colour);
  });
  current_point_ = {x, y};
  after_drawing();
}

void Painter::fill(int x, int y, int colour, int border) {
  before_step();
  current_point_ = {x, y};
  // Taken after before_step, which may switch pages through paint_on.
  Page& page = *page_;
  const auto border_at = [&](int px, int py) { return page[py * kPageWidth + px] == border; };
  if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight || border_at(x, y)) return;

  // Scanline flood fill over an explicit stack; `seen` keeps it finite when the fill colour
  // differs from the border colour.
  std::vector<std::uint8_t>& seen = fill_seen_;
  seen.assign(page.size(), 0);
  std::vector<Point>& pending = fill_pending_;
  pending.assign(1, {x, y});
  while (!pending.empty()) {
    const Point seed = pending.back();
    pending.pop_back();
    // A seed may have been painted by another run since it was pushed.
    if (seen[seed.y * kPageWidth + seed.x] || border_at(seed.x, seed.y)) continue;
    int left = seed.x;
    while (left > 0 && !border_at(left - 1, seed.y) && !seen[seed.y * kPageWidth + left - 1]) {
      --left;
    }
    int right = seed.x;
    while (right < kPageWidth - 1 && !border_at(right + 1, seed.y) &&
           !seen[seed.y * kPageWidth + right + 1]) {
      ++right;
    }
    for (int px = left; px <= right; ++px) {
      seen[seed.y * kPageWidth + px] = 1;
      page[seed.y * kPageWidth + px] = static_cast<std::uint8_t>(colour & 15);
    }
    // One seed per open run is enough, since it widens both ways when popped. Looking only from
    // left to right keeps the fill from slipping diagonally between border pixels.
    for (const int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= kPageHeight) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool open = !border_at(px, ny) && !seen[ny * kPageWidth + px];
        if (open && !in_run) pending.push_back({px, ny});
        in_run = open;
      }
    }
  }
  after_drawing();
}

}  // namespace kerbwise
