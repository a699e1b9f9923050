#pragma once

// What the command line (command_line/main.cpp) asks of the window host, the one thing
// `kerbwise` starts besides the export: no SDL here, so that a build without the window links
// command_line/no_window.cpp in place of window_start.cpp.

#include <optional>

namespace kerbwise {

struct WindowRequest {
  bool fullscreen = false;
  // The window is `scale` times 320×240, 1 to kMaxWindowScale; without it, a size that fits a
  // small laptop screen.
  std::optional<int> scale;
  // Drawn through the graphics card instead of the processor.
  bool gpu = false;
};

inline constexpr int kMaxWindowScale = 8;

// Whether this build has the window.
bool window_built_in();

// Runs the trainer in a window until it ends. Returns the exit status: the trainer's, or 1
// after one line on stderr when no window can be opened (or the build has none).
int run_in_window(const WindowRequest& request);

}  // namespace kerbwise
