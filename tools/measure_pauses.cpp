// Times the trainer's pauses in the real window host: each tone sequence the program plays,
// measured on the monotonic clock from the call to its return, against its nominal length.
// Also the cost of the poll the program makes at every step boundary.
//   kerbwise_measure_pauses [ROUNDS]

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "hosts/sdl/sdl_host.h"
#include "platform/event_loop.h"
#include "platform/screen.h"
#include "platform/tone_sequencer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The nominal length is written by hand beside the tones, not worked out from them: change one and
// the other must follow, or the difference shows up as error.
struct Sequence {
  std::string_view tones;
  double nominal_ms;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  // An argument that does not start with a number, or overflows an int, leaves the 5 in place.
  if (argc > 1) std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), rounds);
  // Zero or negative rounds become 1: the mean divides by the count, and the minimum and maximum
  // are dereferenced, which needs at least one error.
  rounds = std::max(rounds, 1);

  try {
    kerbwise::SdlHost host({kerbwise::WindowMode::windowed, 1});
    kerbwise::Screen screen(host);
    kerbwise::EventLoop events(host, screen);
    kerbwise::ToneSequencer tones(events);
    screen.set_graphics_mode();
    screen.clear_screen();
    screen.present_if_changed();

    constexpr Sequence kSequences[] = {{"mft240p1", 1000.0}, {"mfp1", 1000.0}, {"mfp1p1", 2000.0}};
    std::printf("%-10s %10s %12s %12s %12s\n", "sequence", "nominal", "mean error", "min error",
                "max error");
    for (const Sequence& sequence : kSequences) {
      std::vector<double> errors_ms;
      for (int i = 0; i < rounds; ++i) {
        // Read before play_tones is called, so that setting up the sequence counts as well as
        // playing it.
        const Clock::time_point start = Clock::now();
        kerbwise::run_blocking(tones.play_tones(sequence.tones), events, host);
        const double took_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Signed: 1000.4 ms for a nominal 1000 gives +0.4, 999.8 gives -0.2. Early and late rounds
        // partly cancel in the mean, here +0.1, so the extremes are printed too.
        errors_ms.push_back(took_ms - sequence.nominal_ms);
      }
      double sum = 0;
      for (const double error : errors_ms) sum += error;
      // A string_view need not end in a null, so the precision passes its length.
      std::printf("%-10.*s %8.0f ms %9.3f ms %9.3f ms %9.3f ms\n",
                  static_cast<int>(sequence.tones.size()), sequence.tones.data(),
                  sequence.nominal_ms, sum / rounds,
                  *std::min_element(errors_ms.begin(), errors_ms.end()),
                  *std::max_element(errors_ms.begin(), errors_ms.end()));
    }

    constexpr int kPolls = 200'000;
    const Clock::time_point start = Clock::now();
    // The deadline is the present moment, so it has been reached once the call begins. Reading
    // host.now() is part of the measured cost.
    for (int i = 0; i < kPolls; ++i) host.wait_for_input(host.now());
    const double per_poll_ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kPolls;
    std::printf("step-boundary poll: %.0f ns a call (%d calls)\n", per_poll_ns, kPolls);
  } catch (const kerbwise::WindowUnavailable& failure) {
    std::fprintf(stderr, "kerbwise_measure_pauses: %s\n", failure.what());
    return 1;
  }
  return 0;
}
