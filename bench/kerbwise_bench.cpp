// What the trainer's work costs: clearing a page, drawing each of the signs, the raster
// operations on their own, and a whole test on the headless host, whose virtual clock makes the
// pauses free. After the table, each sign's cost as a multiple of one page clear.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "signs/signs.h"
#include "tests/support/learner.h"

namespace kerbwise {
namespace {

struct Canvas {
  Canvas() { screen.set_graphics_mode(); }
  HeadlessHost host;
  Screen screen{host};
};

void clear_page(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    canvas.screen.clear_screen();
    benchmark::DoNotOptimize(canvas.screen.page(0).data());
  }
}
BENCHMARK(clear_page)->Name("clear_screen");

void sign(benchmark::State& state) {
  Canvas canvas;
  const int index = static_cast<int>(state.range(0));
  for (auto _ : state) {
    draw_sign(canvas.screen, index);
    benchmark::DoNotOptimize(canvas.screen.page(0).data());
  }
}
BENCHMARK(sign)->Name("draw_sign")->DenseRange(1, kSignCount);

void long_line(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    canvas.screen.line(0, 0, kPageWidth - 1, kPageHeight - 1, colour::white);
    benchmark::DoNotOptimize(canvas.screen.page(0).data());
  }
}
BENCHMARK(long_line)->Name("line/corner to corner");

void circle_75(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    canvas.screen.circle(128, 96, 75, colour::yellow);
    benchmark::DoNotOptimize(canvas.screen.page(0).data());
  }
}
BENCHMARK(circle_75)->Name("circle/radius 75");

// A flood fill over the whole page, its border a colour the page never holds; the colour
// alternates so that every iteration repaints all 64,000 pixels.
void whole_page_fill(benchmark::State& state) {
  Canvas canvas;
  int colour = colour::blue;
  for (auto _ : state) {
    canvas.screen.fill(160, 100, colour, 3);
    colour = colour == colour::blue ? colour::green : colour::blue;
    benchmark::DoNotOptimize(canvas.screen.page(0).data());
  }
}
BENCHMARK(whole_page_fill)->Name("fill/whole page");

// From the start-up sequence to the quit: a name, 21 right answers, N at Try Again.
void test_session(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessHost host;
    host.keep_frames(false);
    Trainer trainer(host);
    testing::Learner learner(host, trainer, testing::Learner::one_test(),
                             testing::Learner::Eyes::state);
    benchmark::DoNotOptimize(run_to_end(trainer, host));
  }
}
BENCHMARK(test_session)->Name("test session/21 right answers")->Unit(benchmark::kMicrosecond);

// The console table as usual, and the mean time of every benchmark kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      measured_.push_back({run.benchmark_name(), seconds * 1e9});
    }
  }

  void print_ratios() const {
    const auto clear = std::find_if(measured_.begin(), measured_.end(),
                                    [](const auto& m) { return m.first == "clear_screen"; });
    if (clear == measured_.end()) return;
    std::printf("\nEach operation as a multiple of one page clear (%.0f ns):\n", clear->second);
    std::printf("%-32s %-24s %14s %10s\n", "benchmark", "sign", "ns", "ratio");
    for (const auto& [name, nanoseconds] : measured_) {
      std::string sign_shown;
      if (name.starts_with("draw_sign/")) sign_shown = sign_name(std::stoi(name.substr(10)));
      std::printf("%-32s %-24s %14.0f %10.1f\n", name.c_str(), sign_shown.c_str(), nanoseconds,
                  nanoseconds / clear->second);
    }
  }

 private:
  std::vector<std::pair<std::string, double>> measured_;
};

}  // namespace
}  // namespace kerbwise

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kerbwise::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
