/*
 * Works out sizes in plain int arithmetic: the centred 4:3 box, the limit on drawing and the
 * whole-number enlargement of the page.
 */
#include "hosts/sdl/layout.h"

#include <algorithm>

namespace kerbwise {

Rect four_by_three_inside(int width, int height) {
  Rect rect{0, 0, width, height};
  if (width * 3 > height * 4) {
    // Four thirds of the height, rounded to nearest: 1920×1080 gives (8640 + 3) / 6 = 1440, and x
    // becomes 240.
    rect.width = (height * 8 + 3) / 6;
  } else {
    rect.height = (width * 6 + 4) / 8;
  }
  rect.x = (width - rect.width) / 2;
  rect.y = (height - rect.height) / 2;
  return rect;
}

bool worth_drawing(Size output) {
  return output.width > 0 && output.height > 0 && output.width <= kLargestDrawnSide &&
         output.height <= kLargestDrawnSide &&
         std::int64_t{output.width} * output.height <= kLargestDrawnArea;
}

Size prescaled_size(Size image, Rect box, Size largest_texture) {
  if (image.width <= 0 || image.height <= 0) return {};
  const auto factor = [](int page, int wanted, int largest) {
    const int bound =
        std::min(largest > 0 ? largest : kLargestPrescaledSide, kLargestPrescaledSide);
    // A page already over the bound keeps factor 1. A 960×720 box takes 320×200 by 3 both ways, to
    // 960×600.
    return std::clamp(wanted / page, 1, std::max(1, bound / page));
  };
  return {image.width * factor(image.width, box.width, largest_texture.width),
          image.height * factor(image.height, box.height, largest_texture.height)};
}

}  // namespace kerbwise
