/*
 * Installs a step observer on the trainer that counts boundaries and scripts the key on the host
 * when the count reaches `step`.
 */
#include "tests/support/step_timing.h"

#include <utility>

namespace kerbwise::testing {

void press_at_step(Trainer& trainer, HeadlessHost& host, std::function<bool()> from, int step,
                   KeyText key) {
  trainer.set_step_observer(
      [&host, from = std::move(from), step, key = std::move(key), counted = -1]() mutable {
        // Once counting has begun `from` is not asked again, so it may turn false.
        if (counted < 0 && !from()) return;
        if (++counted == step) host.press(key, Timing{Timing::Kind::at, host.now(), 0});
      });
}

}  // namespace kerbwise::testing
