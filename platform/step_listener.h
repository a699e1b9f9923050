#pragma once

// What the screen reports its steps to: every screen operation and every drawing step of a
// picture is one step of the program, with a step boundary before it. The event loop is the
// listener that acts on them; the screen knows nothing of keys.

namespace kerbwise {

class StepListener {
 public:
  // Runs before the step touches anything; may leave by an exception (a restart or the quit).
  virtual void step_boundary() = 0;

 protected:
  ~StepListener() = default;
};

}  // namespace kerbwise
