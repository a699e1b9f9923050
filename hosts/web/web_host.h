#pragma once

// The web page the trainer runs in: the visible page on the page's canvas, the browser's key
// events and the text field as PC key texts, the page's monotonic clock, and a Web Audio beep.
// The browser stays inside this host and the page's script; nothing above it changes.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace kerbwise {

class WebHost final : public BlockingHost {
 public:
  WebHost() = default;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void present(const Image& image) override;
  // Blocking waits sleep in the browser's event loop (the page stays responsive); a deadline
  // not after now takes only what the page's event handlers have already queued.
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) override;
  HostTime now() const override;
  double seconds_since_midnight() const override;
  void beep() override;
  // Passed on to the page, which shows the keys of the wait on screen.
  void hint_wait(const WaitHint& hint) override;
  // The current wait, for the page's keys.
  const WaitHint& hint() const { return hint_; }

  // Called from the page's event handlers, between the trainer's steps.
  void queue(InputEvent event) { pending_.push_back(std::move(event)); }
  // While the page holds the trainer (its help is open) the trainer's clock stands still and
  // no key reaches it: a pause or a shown sign goes on where it was once the hold ends.
  void hold(bool held);
  // Once the trainer has ended: the page offers to start again.
  void finished();

 private:
  HostTime page_now() const;

  std::deque<InputEvent> pending_;
  std::optional<HostTime> held_since_;  // the page's time when the hold began
  HostTime held_for_{};                 // the time of every hold that has ended, together
  // The last frame put on the page, as colour indices and as the page's RGBA.
  int shown_width_ = 0;
  int shown_height_ = 0;
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> rgba_;
  std::string text_rows_;  // as the page was last told them
  std::vector<WaitHint::Choice> choices_;
  WaitHint hint_;  // its choices are `choices_`
};

// The one host of the page, for the page's event handlers.
WebHost& web_host();

}  // namespace kerbwise
