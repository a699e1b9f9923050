// The web build's restart and quit paths: the trainer restarts a thousand times in WebAssembly,
// returning to the JavaScript event loop at every wait that could last, as on the page, and the
// stack and the heap must stay where they were after the first restarts. Runs under node.
//
//   node kerbwise_web_soak.js [RESTARTS]

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/stack.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/learner.h"

// clang-format off
EM_JS(double, kerbwise_soak_memory_bytes, (), {
  return HEAP8.length;
});
// clang-format on

namespace {

using namespace kerbwise;
using testing::Round;

struct Mark {
  std::uintptr_t stack = 0;
  std::size_t heap_in_use = 0;
  double memory_bytes = 0;
};

Mark mark() {
  return {emscripten_stack_get_current(), static_cast<std::size_t>(mallinfo().uordblks),
          kerbwise_soak_memory_bytes()};
}

// The run, kept from one turn of the event loop to the next.
struct Soak {
  long restarts = 0;
  HeadlessHost host;
  Trainer trainer{host};
  std::optional<testing::Learner> driver;
  TrainerWait wait;
  long turns = 0;  // turns of the event loop the trainer waited through
  Mark after_warm_up;
  Mark last;
};

int finish(Soak& soak) {
  const int status = soak.wait.exit_status;
  std::printf(
      "web soak: %ld restarts, %lld whole tests, %ld turns of the event loop; exit status %d\n",
      static_cast<long>(soak.trainer.restarts()),
      static_cast<long long>(soak.driver->tests_completed()), soak.turns, status);
  constexpr long kWarmUp = 100;
  std::printf(
      "web soak: after %ld restarts stack at %zu, heap in use %zu bytes, memory %.0f bytes\n",
      kWarmUp, static_cast<std::size_t>(soak.after_warm_up.stack), soak.after_warm_up.heap_in_use,
      soak.after_warm_up.memory_bytes);
  std::printf(
      "web soak: after %ld restarts stack at %zu, heap in use %zu bytes, memory %.0f bytes\n",
      soak.restarts, static_cast<std::size_t>(soak.last.stack), soak.last.heap_in_use,
      soak.last.memory_bytes);
  const bool flat = soak.last.stack == soak.after_warm_up.stack &&
                    soak.last.heap_in_use == soak.after_warm_up.heap_in_use &&
                    soak.last.memory_bytes == soak.after_warm_up.memory_bytes;
  if (soak.trainer.restarts() != soak.restarts || status != 0 || !flat) {
    std::printf("web soak: FAILED (%s)\n", flat ? "wrong number of restarts" : "memory grew");
    return 1;
  }
  std::printf("web soak: stack and memory flat\n");
  return 0;
}

// One turn of the event loop: the trainer resumed once, as the page resumes it after an event
// or its timer. A poll never returns to the event loop, as on the page.
void turn(void* data) {
  Soak& soak = *static_cast<Soak*>(data);
  soak.wait = soak.trainer.resume(soak.host.wait_for_input(soak.wait.deadline));
  ++soak.turns;
  if (soak.wait.ended) {
    emscripten_force_exit(finish(soak));
    return;
  }
  emscripten_set_immediate(turn, &soak);
}

}  // namespace

int main(int argc, char** argv) {
  static Soak soak;
  soak.restarts = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  constexpr long kWarmUp = 100;
  soak.host.keep_frames(false);
  // Stopped reviews and tests (Esc at a slide, Esc at an answer), a whole test with misses
  // every 50 restarts (Y), and Q at the end: every way out of a screen.
  soak.driver.emplace(
      soak.host, soak.trainer,
      [](std::int64_t start) -> std::optional<Round> {
        if (start >= soak.restarts) return std::nullopt;
        if (start % 50 == 25) return Round::whole_test;
        return start % 2 == 0 ? Round::review_stopped : Round::test_stopped;
      },
      testing::Learner::Eyes::state);
  soak.driver->misses_per_test = 2;
  soak.driver->on_screen = [](testing::Waiting screen, std::int64_t restart_count) {
    if (screen != testing::Waiting::menu) return;
    if (restart_count == kWarmUp) soak.after_warm_up = mark();
    if (restart_count == soak.restarts) soak.last = mark();
  };
  soak.wait = soak.trainer.start();
  emscripten_set_immediate(turn, &soak);
  return 0;
}
