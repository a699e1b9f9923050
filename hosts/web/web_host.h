#pragma once

// The web page the trainer runs in: the visible page on the page's canvas, the browser's key
// events and the text field as PC key texts, the page's monotonic clock, and a Web Audio beep.
// The browser stays inside this host and the page's script; nothing above it changes.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "platform/host.h"

namespace kerbwise {

class WebHost final : public Host {
 public:
  WebHost() = default;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void present(const Image& image) override;
  // What the page's event handlers have queued since the trainer last looked.
  std::optional<InputEvent> poll_input() override;
  HostTime now() const override;
  double seconds_since_midnight() const override;
  void beep() override;
  // Passed on to the page, which shows the keys of the wait on screen.
  void hint_wait(const WaitHint& hint) override;
  // The current wait, for the page's keys.
  const WaitHint& hint() const { return hint_; }

  // Starts `trainer`, which the host then resumes from the page's events until it ends.
  void start(Trainer& trainer);
  // Called from the page's event handlers, between the trainer's steps; wake() hands it on.
  void queue(InputEvent event) { pending_.push_back(std::move(event)); }
  // Resumes the trainer with every queued event and once its deadline has passed, then sets
  // the page's timer for its next deadline. Called after the page's events, by that timer, and
  // when the page comes back to the front. Does nothing while held or before the start.
  void wake();
  // While the page holds the trainer (its help is open) the trainer's clock stands still and
  // no key reaches it: a pause or a shown sign goes on where it was once the hold ends.
  void hold(bool held);

 private:
  HostTime page_now() const;

  Trainer* trainer_ = nullptr;  // from its start until it has ended
  TrainerWait wait_;
  bool waking_ = false;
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
