#include "hosts/sdl/layout.h"

namespace kerbwise {

Rect four_by_three_inside(int width, int height) {
  Rect rect{0, 0, width, height};
  if (width * 3 > height * 4) {
    rect.width = (height * 8 + 3) / 6;
  } else {
    rect.height = (width * 6 + 4) / 8;
  }
  rect.x = (width - rect.width) / 2;
  rect.y = (height - rect.height) / 2;
  return rect;
}

}  // namespace kerbwise
