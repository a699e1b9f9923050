#include "tests/support/picture_recording.h"

#include "signs/signs.h"

namespace kerbwise::testing {

Recording record(Screen& screen, int sign) {
  Recording recording;
  const auto look = [&] {
    recording.pages.push_back(screen.page(screen.active_page()));
    recording.points.push_back(screen.current_point());
  };
  screen.set_step_hook(look);
  draw_sign(screen, sign);
  screen.set_step_hook(nullptr);
  look();
  return recording;
}

}  // namespace kerbwise::testing
