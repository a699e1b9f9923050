#pragma once

// Where the page goes in the window: pure arithmetic over sizes, so every window shape can be
// checked without a window.

namespace kerbwise {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle inside `width`×`height`, centred: the rest is black bars. The page
// is 320×200, so filling 4:3 makes each pixel 1.2 times as high as it is wide.
Rect four_by_three_inside(int width, int height);

}  // namespace kerbwise
