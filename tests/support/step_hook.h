#pragma once

// A step listener that runs a function at each step boundary of a screen, for checks that count
// the steps or stop at one.

#include <functional>
#include <utility>

#include "platform/step_listener.h"

namespace kerbwise::testing {

class StepHook final : public StepListener {
 public:
  explicit StepHook(std::function<void()> run) : run_(std::move(run)) {}
  void step_boundary() override { run_(); }

 private:
  std::function<void()> run_;
};

}  // namespace kerbwise::testing
