/*
 * Picks the next step from the times it is given, without reading a clock or waiting itself.
 */
#include "hosts/sdl/wait_plan.h"

#include <algorithm>

namespace kerbwise {

WaitStep plan_wait(HostTime now, std::optional<HostTime> deadline,
                   std::optional<HostTime> host_wake, HostTime last_collect) {
  if (deadline && *deadline <= now) {
    if (now - last_collect < kPollInterval) return {WaitStep::Kind::answer_nothing};
    return {WaitStep::Kind::collect_then_answer};
  }
  std::optional<HostTime> wake = deadline;
  if (host_wake) wake = wake ? std::min(*wake, *host_wake) : *host_wake;
  if (!wake) return {WaitStep::Kind::block};
  // A wake-up 10 ms away gives 7 ms in the queue; one less than 4 ms away, or already past,
  // truncates to 0 or below and is slept instead.
  const auto queue_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now - kQueueWaitSlack);
  if (queue_ms.count() > 0) {
    return {WaitStep::Kind::block_for, std::min(queue_ms, kLongestBlock)};
  }
  return {WaitStep::Kind::sleep_until, {}, *wake};
}

}  // namespace kerbwise
