#pragma once

// The window the trainer runs in for its users: the visible page at 4:3 in a resizable window,
// the keyboard as PC key texts, the monotonic clock, and a beep. SDL stays inside this host;
// nothing that includes this header sees it.
//
// Its parts, a file each: video.h (SDL and the choice of video driver), window.h (the window
// and its 4:3 picture), layout.h (where the picture goes and how large anything drawn gets),
// scaler.h (the CPU's scaling), window_system_size.h (the size X really gave the window),
// signal_bridge.h (SIGINT and SIGTERM as close requests), beeper.h (the tone), wait_plan.h
// (how long to wait), key_mapping.h (what keys mean). This file ties them together and turns
// the window system's events into input.

#include <memory>
#include <optional>

#include "hosts/sdl/video.h"
#include "hosts/sdl/window.h"
#include "platform/host.h"

namespace kerbwise {

class SdlHost final : public BlockingHost {
 public:
  static constexpr int kMaxScale = PageWindow::kMaxScale;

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
  // Shows how far a test or a review has come in the title bar.
  void hint_wait(const WaitHint& hint) override;

 private:
  class Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kerbwise
