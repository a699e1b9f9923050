#pragma once

// Where the page goes in the window, and how large anything drawn for it may get: pure
// arithmetic over sizes, so every window shape can be checked without a window.

#include <cstdint>

namespace kerbwise {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The largest 4:3 rectangle inside `width`×`height`, centred: the rest is black bars. The page
// is 320×200, so filling 4:3 makes each pixel 1.2 times as high as it is wide.
Rect four_by_three_inside(int width, int height);

// A window is drawn into only up to this size: an 8K screen fits, while the 32767×32767 that X
// allows would need a 4 GB picture of which no screen shows more than a corner. A larger
// window keeps its last picture until it is made smaller again.
inline constexpr int kLargestDrawnSide = 16384;
inline constexpr std::int64_t kLargestDrawnArea = std::int64_t{1} << 25;  // 32 Mpx, 128 MB
bool worth_drawing(Size output);

// The GPU path first enlarges the page by whole numbers, then scales that linearly to the box,
// so only the edges between pixels blend. Beyond a few thousand pixels a side the whole-number
// step gains nothing visible: the edges are then a few window pixels wide at most, on a window
// larger than any screen. Bounded by the renderer's largest texture too.
inline constexpr int kLargestPrescaledSide = 4096;
Size prescaled_size(Size image, Rect box, Size largest_texture);

}  // namespace kerbwise
