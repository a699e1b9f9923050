// Restarts the trainer again and again on the headless host, with whole tests among the
// restarts, and shows that memory stays flat: the peak resident set after the last restart may
// exceed the peak after the first 1,000 by the tolerance at most.
//
//   kerbwise_soak [--restarts=N] [--tests=M] [--rss-tolerance-kib=K]
//
// Without a tolerance the peaks are only reported (under valgrind they mean nothing).

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/learner.h"

namespace {

using kerbwise::testing::Learner;
using kerbwise::testing::Round;
using kerbwise::testing::Waiting;

constexpr std::int64_t kWarmUpRestarts = 1000;

struct Options {
  std::int64_t restarts = 100'000;
  std::int64_t tests = 1'000;
  std::optional<std::int64_t> rss_tolerance_kib;
};

std::optional<std::int64_t> number_after(std::string_view argument, std::string_view option) {
  if (!argument.starts_with(option)) return std::nullopt;
  argument.remove_prefix(option.size());
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(argument.data(), argument.data() + argument.size(), value);
  if (error != std::errc{} || end != argument.data() + argument.size() || value < 0)
    return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (const auto n = number_after(argument, "--restarts=")) {
      options.restarts = *n;
    } else if (const auto m = number_after(argument, "--tests=")) {
      options.tests = *m;
    } else if (const auto k = number_after(argument, "--rss-tolerance-kib=")) {
      options.rss_tolerance_kib = *k;
    } else {
      return std::nullopt;
    }
  }
  if (options.tests > options.restarts) return std::nullopt;
  return options;
}

struct Memory {
  std::int64_t peak_kib = 0;      // VmHWM: the peak resident set so far
  std::int64_t resident_kib = 0;  // VmRSS: the resident set now
};

// Both figures from one reading of /proc/self/status, so that they agree with each other.
Memory memory_now() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) memory.peak_kib = std::stoll(line.substr(6));
    if (line.starts_with("VmRSS:")) memory.resident_kib = std::stoll(line.substr(6));
  }
  return memory;
}

// Whole tests spread evenly over the restarts; every thousandth start watches the whole review;
// the rest stop a review or a test at once, which is most of what a restart costs.
Round round_for(std::int64_t start, const Options& options) {
  if (options.tests > 0) {
    const std::int64_t interval = options.restarts / options.tests;
    if (start % interval == interval / 2 && start / interval < options.tests) {
      return Round::whole_test;
    }
  }
  if (start % 1000 == 500) return Round::whole_review;
  return start % 2 == 0 ? Round::review_stopped : Round::test_stopped;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: kerbwise_soak [--restarts=N] [--tests=M] [--rss-tolerance-kib=K]\n"
                 "       (M at most N)\n");
    return 2;
  }

  kerbwise::HeadlessHost host;
  host.keep_frames(false);
  // A hundred thousand restarts take virtual weeks.
  host.set_time_limit(std::chrono::hours(24 * 365));
  kerbwise::Trainer trainer(host);
  // It tells the screens apart by the trainer's state alone: reading rows back would cost more
  // than the restarts themselves.
  Learner learner(
      host, trainer,
      [&](std::int64_t start) {
        return start < options->restarts ? std::optional(round_for(start, *options)) : std::nullopt;
      },
      Learner::Eyes::state);
  learner.misses_per_test = 1;

  // Both taken at the menu, where every start comes back to; the quit routine's wider text
  // screen comes after the last.
  const std::int64_t warm_up = std::min(kWarmUpRestarts, options->restarts);
  std::optional<Memory> warm, last;
  learner.on_screen = [&](Waiting screen, std::int64_t restarts) {
    if (screen != Waiting::menu) return;
    if (restarts == warm_up) warm = memory_now();
    if (restarts == options->restarts) last = memory_now();
  };

  const auto started = std::chrono::steady_clock::now();
  int status = -1;
  try {
    status = kerbwise::run_to_end(trainer, host);
  } catch (const kerbwise::ScriptExhausted& exhausted) {
    std::fprintf(stderr, "the trainer stopped early: %s\n", exhausted.what());
    return 1;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;

  std::printf("%lld restarts, %lld whole tests, %.0f s of virtual time, %.1f s of wall time\n",
              static_cast<long long>(trainer.restarts()),
              static_cast<long long>(learner.tests_completed()),
              std::chrono::duration<double>(host.now()).count(), wall.count());
  if (!warm || !last) {
    std::fprintf(stderr, "the menu was not reached after %lld and %lld restarts\n",
                 static_cast<long long>(warm_up), static_cast<long long>(options->restarts));
    return 1;
  }
  const std::int64_t growth_kib = last->peak_kib - warm->peak_kib;
  std::printf("peak RSS after %lld restarts: %lld KiB (resident %lld KiB)\n",
              static_cast<long long>(warm_up), static_cast<long long>(warm->peak_kib),
              static_cast<long long>(warm->resident_kib));
  std::printf("peak RSS after %lld restarts: %lld KiB (resident %lld KiB), growth %lld KiB\n",
              static_cast<long long>(options->restarts), static_cast<long long>(last->peak_kib),
              static_cast<long long>(last->resident_kib), static_cast<long long>(growth_kib));

  bool ok = true;
  if (status != 0 || trainer.restarts() != options->restarts ||
      learner.tests_completed() != options->tests) {
    std::fprintf(stderr, "expected %lld restarts and %lld whole tests ending in status 0\n",
                 static_cast<long long>(options->restarts), static_cast<long long>(options->tests));
    ok = false;
  }
  if (options->rss_tolerance_kib && growth_kib > *options->rss_tolerance_kib) {
    std::fprintf(stderr, "memory grew by more than %lld KiB\n",
                 static_cast<long long>(*options->rss_tolerance_kib));
    ok = false;
  }
  return ok ? 0 : 1;
}
