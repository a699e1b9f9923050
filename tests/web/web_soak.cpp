// The web build's restart and quit paths under Asyncify: the trainer restarts a thousand times
// in WebAssembly with every wait sleeping in the JavaScript event loop, as on the page, and the
// stack and the heap must stay where they were after the first restarts. Runs under node.
//
//   node kerbwise_web_soak.js [RESTARTS]

#include <emscripten.h>
#include <emscripten/stack.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/learner.h"

// clang-format off
EM_ASYNC_JS(void, kerbwise_soak_yield, (), {
  await new Promise((resolve) => setImmediate(resolve));
});

EM_JS(double, kerbwise_soak_memory_bytes, (), {
  return HEAP8.length;
});
// clang-format on

namespace {

using namespace kerbwise;
using testing::Round;

// The headless host's script and virtual clock, with every wait that could block on the page
// going through a real sleep of the event loop; a poll never does, as on the page.
class SleepingHost final : public BlockingHost {
 public:
  explicit SleepingHost(HeadlessHost& inner) : inner_(inner) {}
  void present(const Image& image) override { inner_.present(image); }
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) override {
    if (!deadline || *deadline > inner_.now()) {
      kerbwise_soak_yield();
      ++sleeps_;
    }
    return inner_.wait_for_input(deadline);
  }
  HostTime now() const override { return inner_.now(); }
  double seconds_since_midnight() const override { return inner_.seconds_since_midnight(); }
  void beep() override { inner_.beep(); }
  long sleeps() const { return sleeps_; }

 private:
  HeadlessHost& inner_;
  long sleeps_ = 0;
};

struct Mark {
  std::uintptr_t stack = 0;
  std::size_t heap_in_use = 0;
  double memory_bytes = 0;
};

Mark mark() {
  return {emscripten_stack_get_current(), static_cast<std::size_t>(mallinfo().uordblks),
          kerbwise_soak_memory_bytes()};
}

}  // namespace

int main(int argc, char** argv) {
  const long restarts = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  constexpr long kWarmUp = 100;
  HeadlessHost headless;
  headless.keep_frames(false);
  SleepingHost host(headless);
  Trainer trainer(host);
  // Stopped reviews and tests (Esc at a slide, Esc at an answer), a whole test with misses
  // every 50 restarts (Y), and Q at the end: every way out of a screen.
  testing::Learner driver(
      headless, trainer,
      [&](std::int64_t start) -> std::optional<Round> {
        if (start >= restarts) return std::nullopt;
        if (start % 50 == 25) return Round::whole_test;
        return start % 2 == 0 ? Round::review_stopped : Round::test_stopped;
      },
      testing::Learner::Eyes::state);
  driver.misses_per_test = 2;
  Mark after_warm_up;
  Mark last;
  driver.on_screen = [&](testing::Waiting screen, std::int64_t restart_count) {
    if (screen != testing::Waiting::menu) return;
    if (restart_count == kWarmUp) after_warm_up = mark();
    if (restart_count == restarts) last = mark();
  };
  const int status = run_to_end(trainer, host);

  std::printf("web soak: %ld restarts, %lld whole tests, %ld sleeps; exit status %d\n",
              static_cast<long>(trainer.restarts()),
              static_cast<long long>(driver.tests_completed()), host.sleeps(), status);
  std::printf(
      "web soak: after %ld restarts stack at %zu, heap in use %zu bytes, memory %.0f bytes\n",
      kWarmUp, static_cast<std::size_t>(after_warm_up.stack), after_warm_up.heap_in_use,
      after_warm_up.memory_bytes);
  std::printf(
      "web soak: after %ld restarts stack at %zu, heap in use %zu bytes, memory %.0f bytes\n",
      restarts, static_cast<std::size_t>(last.stack), last.heap_in_use, last.memory_bytes);
  const bool flat = last.stack == after_warm_up.stack &&
                    last.heap_in_use == after_warm_up.heap_in_use &&
                    last.memory_bytes == after_warm_up.memory_bytes;
  if (trainer.restarts() != restarts || status != 0 || !flat) {
    std::printf("web soak: FAILED (%s)\n", flat ? "wrong number of restarts" : "memory grew");
    return 1;
  }
  std::printf("web soak: stack and memory flat\n");
  return 0;
}
