#pragma once

// How the window host waits for input: collect what has arrived, block in the window system's
// queue for so long, or sleep on the monotonic clock until a deadline. A pure decision over
// times, so each case is checked without a window.

#include <chrono>
#include <optional>

#include "platform/host.h"

namespace kerbwise {

struct WaitStep {
  enum class Kind {
    answer_nothing,       // looked a moment ago: nothing has arrived since that counts
    collect_then_answer,  // the deadline is here: collect once, then answer with what came
    block,                // no deadline: block in the queue until something arrives
    block_for,            // block in the queue for `block_ms`, then decide again
    sleep_until,          // too close for the queue's timer: sleep until `wake`, then decide again
  };
  Kind kind = Kind::block;
  std::chrono::milliseconds block_ms{};
  HostTime wake{};
  friend bool operator==(const WaitStep&, const WaitStep&) = default;
};

// Whether the program is idle through `step`: a block or a sleep, not only a look at the queue.
constexpr bool lets_time_pass(const WaitStep& step) {
  return step.kind == WaitStep::Kind::block || step.kind == WaitStep::Kind::block_for ||
         step.kind == WaitStep::Kind::sleep_until;
}

// Collecting costs a round trip to the window system, and the core asks at every step of a
// picture: within this long of the last look, what was collected then is the answer.
inline constexpr HostTime kPollInterval = std::chrono::milliseconds(1);
// The window system's timed wait ends up to two milliseconds late; it stops this much short of
// a wake-up and the rest is slept on the monotonic clock, so a pause ends on its deadline.
inline constexpr HostTime kQueueWaitSlack = std::chrono::milliseconds(3);
// The longest single block in the queue; a longer wait is several.
inline constexpr std::chrono::milliseconds kLongestBlock{1'000'000};

// The next step of a wait for input at `now` that ends at `deadline` (none: until input comes),
// when the host itself must wake at `host_wake` (the beeper's device to close) and last
// collected at `last_collect`. Called only while no collected input is pending.
WaitStep plan_wait(HostTime now, std::optional<HostTime> deadline,
                   std::optional<HostTime> host_wake, HostTime last_collect);

}  // namespace kerbwise
