#pragma once

// Keys timed by what the learner would see: at a given step boundary of the trainer's run,
// however many host calls came before.

#include <functional>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"

namespace kerbwise::testing {

// Scripts `key` for one step boundary of the trainer's run, counted through its step
// observer: the `step`-th boundary after the first one at which `from` holds (that one is
// boundary 0). The key is due at once there, so that boundary takes it in, however many host
// calls came before. The script must have nothing else waiting by then.
void press_at_step(Trainer& trainer, HeadlessHost& host, std::function<bool()> from, int step,
                   KeyText key);

}  // namespace kerbwise::testing
