/*
 * Draws one sign while a hook copies the active page and current point at each step boundary.
 */
#include "tests/support/picture_recording.h"

#include "signs/signs.h"
#include "tests/support/step_hook.h"

namespace kerbwise::testing {

Recording record(Screen& screen, int sign) {
  Recording recording;
  const auto look = [&] {
    recording.pages.push_back(screen.page(screen.active_page()));
    recording.points.push_back(screen.current_point());
  };
  StepHook hook(look);
  screen.report_steps_to(&hook);
  draw_sign(screen, sign);
  // The hook is a local, so the screen must let go of it before this function returns.
  screen.report_steps_to(nullptr);
  look();
  return recording;
}

}  // namespace kerbwise::testing
