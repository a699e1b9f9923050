#pragma once

// Running the trainer on the headless host until it quits or waits for a key, and the one
// check of a clean quit.

#include <optional>
#include <string>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"

namespace kerbwise::testing {

// Runs the trainer until it quits (its exit status) or blocks with nothing left to type.
struct RunResult {
  std::optional<int> exit_status;  // empty: still waiting for a key
};
RunResult run(Trainer& trainer, HeadlessHost& host);

// Empty when a run ended as the quit routine promises: exit status 0, the 80-column text
// screen, all blank, and that blank screen the last frame shown. Otherwise what was wrong.
std::string quit_fault(std::optional<int> status, const Trainer& trainer, const HeadlessHost& host);

}  // namespace kerbwise::testing
