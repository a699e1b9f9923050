/*
 * Plays the trainer to its end on the headless host and judges how it ended. A script that runs
 * dry is caught here and becomes an empty exit status, which the quit check reports as its first
 * fault.
 */
#include "tests/support/trainer_run.h"

#include "tests/support/screen_reading.h"

namespace kerbwise::testing {

RunResult run(Trainer& trainer, HeadlessHost& host) {
  try {
    return {run_to_end(trainer, host)};
  } catch (const ScriptExhausted&) {
    return {std::nullopt};
  }
}

std::string quit_fault(std::optional<int> status, const Trainer& trainer,
                       const HeadlessHost& host) {
  const Screen& screen = trainer.screen();
  if (!status) return "the trainer still waits for a key";
  if (*status != 0) return "exit status " + std::to_string(*status);
  if (screen.mode() != DisplayMode::text) return "not in text mode";
  if (screen.text_columns() != 80) return std::to_string(screen.text_columns()) + " columns";
  if (!all_black(screen.text_screen())) return "something is left on the text screen";
  // The screen's own state is not enough: a screen cleared but not shown would pass the checks
  // above.
  const Frame& last = host.last_frame();
  if (last.width != 640 || last.height != 200) {
    return "the last frame shown is " + std::to_string(last.width) + "x" +
           std::to_string(last.height) + ", not the 80-column text screen";
  }
  if (!all_black(last.pixels)) return "the last frame shown is not blank";
  return "";
}

}  // namespace kerbwise::testing
