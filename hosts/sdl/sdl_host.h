#pragma once

// The window the trainer runs in for its users: the visible page at 4:3 in a resizable window,
// the keyboard as PC key texts, the monotonic clock, and a beep. SDL stays inside this host;
// nothing that includes this header sees it.

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/host.h"

namespace kerbwise {

// The window could not be opened: no display, no desktop session. `what()` is one line for
// the user.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class WindowMode { windowed, fullscreen };

struct WindowOptions {
  WindowMode mode = WindowMode::windowed;
  // The window is `scale` times 320×240; without it, a size that fits a small laptop screen.
  std::optional<int> scale;
};

class SdlHost final : public Host {
 public:
  static constexpr int kMaxScale = 8;

  // Opens the window; throws WindowUnavailable when there is no display to open it on.
  // SIGINT and SIGTERM become close requests from here on.
  explicit SdlHost(const WindowOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void present(const Image& image) override;
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) override;
  HostTime now() const override;
  double seconds_since_midnight() const override;
  void beep() override;

 private:
  class Window;
  std::unique_ptr<Window> window_;
};

}  // namespace kerbwise
