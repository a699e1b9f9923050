#pragma once

// A host for drawing pages nobody looks at, as the export and the icon do: nothing is shown,
// no key ever comes and the clock stands still.

#include <optional>

#include "platform/host.h"

namespace kerbwise {

class OffscreenHost final : public Host {
 public:
  void present(const Image&) override {}
  std::optional<InputEvent> wait_for_input(std::optional<HostTime>) override { return {}; }
  HostTime now() const override { return {}; }
  double seconds_since_midnight() const override { return 0; }
  void beep() override {}
};

}  // namespace kerbwise
