#include "signs/signs.h"

namespace kerbwise {

void draw_sign(Screen& screen, int sign_index) {
  // Index 0 and everything past the catalogue is no sign: the page stays exactly as it was.
  if (sign_index < 1 || sign_index > kSignCount) return;
  // Every picture starts on a cleared page, so it never depends on what was drawn before.
  screen.clear_screen();
  sign_entry(sign_index).picture(screen);
}

Page sign_picture(int sign_index) {
  Page page{};
  if (sign_index < 1 || sign_index > kSignCount) return page;
  Painter painter(page);
  sign_entry(sign_index).picture(painter);
  return page;
}

}  // namespace kerbwise
