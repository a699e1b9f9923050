#pragma once

// A picture as it grows: the page after every drawing step of one draw_sign, for checks of
// the order of the steps.

#include <vector>

#include "platform/screen.h"

namespace kerbwise::testing {

// A picture as it grows: the active page and the current point at every step boundary of one
// draw_sign, then the finished page. Operation 0 is the clear; operation k turns pages[k] into
// pages[k + 1].
struct Recording {
  std::vector<Page> pages;
  std::vector<Point> points;

  int operations() const { return static_cast<int>(pages.size()) - 1; }
  int drawing_steps() const { return operations() - 1; }
  const Page& finished() const { return pages.back(); }
  const Page& before(int operation) const { return pages[operation]; }
  const Page& after(int operation) const { return pages[operation + 1]; }
  Point point_after(int operation) const { return points[operation + 1]; }
};
// Draws `sign` on `screen` as it is, recording each boundary; the screen keeps no step listener.
Recording record(Screen& screen, int sign);

}  // namespace kerbwise::testing
