/*
 * Runs a program against a scripted input queue and a virtual clock that moves only inside
 * wait_for_input, so no real time is spent waiting. Each wait looks at the front event alone:
 * due_time says when it could arrive, and the clock jumps either to that moment or to the
 * deadline. Frames and hints are copied as they come in, and each logged wait takes the latest
 * hint and the number of frames so far. Runs end by exception, once the script cannot answer a
 * blocking wait or a limit is passed.
 */
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kerbwise {

void HeadlessHost::add(Timing timing, InputEvent event) {
  script_.push_back({timing, std::move(event)});
}

// The timing applies to each character separately. With after_calls(3), "AB" needs three calls for
// A and three more for B, since every delivery restarts the count.
void HeadlessHost::type(std::string_view text, Timing timing) {
  for (const char c : text) add(timing, InputEvent::key_text(std::string(1, c)));
}

void HeadlessHost::press(std::string key_text, Timing timing) {
  add(timing, InputEvent::key_text(std::move(key_text)));
}

const Frame& HeadlessHost::last_frame() const {
  return last_frame_;
}

void HeadlessHost::present(const Image& image) {
  last_frame_.time = now_;
  last_frame_.width = image.width;
  last_frame_.height = image.height;
  last_frame_.pixels.assign(image.pixels.begin(), image.pixels.end());
  last_frame_.text_columns = image.text_columns;
  last_frame_.text.assign(image.text.begin(), image.text.end());
  if (!keep_frames_) return;
  if (frames_.size() >= kMostKeptFrames) {
    throw RunawayScript("more than " + std::to_string(kMostKeptFrames) +
                        " frames presented: a script that never ends?");
  }
  frames_.push_back(last_frame_);
}

void HeadlessHost::check_time() const {
  // A limit set by the test replaces the 24 hours, even when it is longer. Landing exactly on
  // either limit still passes.
  if (time_limit_) {
    if (now_ > *time_limit_) throw ScriptExhausted("virtual time limit passed");
  } else if (now_ > kRunawayTime) {
    throw RunawayScript("more than 24 hours of virtual time: a script that never ends?");
  }
}

std::optional<HostTime> HeadlessHost::due_time(const ScriptedEvent& event,
                                               std::optional<HostTime> deadline,
                                               bool polling) const {
  switch (event.timing.kind) {
    case Timing::Kind::at:
      return std::max(now_, event.timing.time);
    case Timing::Kind::when_waiting:
      if (polling) return std::nullopt;
      return now_;
    case Timing::Kind::when_idle:
      if (deadline) return std::nullopt;
      return now_;
    case Timing::Kind::after_calls:
      // The current call is already counted, so after_calls(0) and after_calls(1) both deliver on
      // the next call.
      if (calls_since_delivery_ < event.timing.calls) return std::nullopt;
      return now_;
  }
  return std::nullopt;
}

std::optional<InputEvent> HeadlessHost::wait_for_input(std::optional<HostTime> deadline) {
  ++wait_calls_;
  ++calls_since_delivery_;
  const bool polling = deadline && *deadline <= now_;
  if (keep_frames_ && !polling) {
    if (hinted_waits_.size() >= kMostKeptWaits) {
      throw RunawayScript("more than " + std::to_string(kMostKeptWaits) +
                          " waits: a script that never ends?");
    }
    hinted_waits_.push_back({now_, deadline.has_value(), hint_.kind, frames_.size(), hint_.scene,
                             kept_choices_, hint_.progress, hint_.most_choices});
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!script_.empty()) {
      const std::optional<HostTime> due = due_time(script_.front(), deadline, polling);
      // The max lets a poll take an overdue event: at 100 ms, with a deadline of 50 and an event
      // set for 80, due is 100 and still accepted.
      if (due && (!deadline || *due <= std::max(*deadline, now_))) {
        now_ = *due;
        check_time();
        InputEvent event = std::move(script_.front().event);
        script_.pop_front();
        calls_since_delivery_ = 0;
        return event;
      }
    }
    if (deadline) break;
    // Blocked for a key with nothing due: the test may add more, else the run is over.
    if (attempt == 0 && on_idle_) {
      on_idle_();
      continue;
    }
    throw ScriptExhausted("the program waits for a key and the script has none left");
  }
  // A poll leaves the clock where it is.
  if (deadline && *deadline > now_) now_ = *deadline;
  check_time();
  return std::nullopt;
}

void HeadlessHost::hint_wait(const WaitHint& hint) {
  hint_choices_.assign(hint.choices.begin(), hint.choices.end());
  hint_ = hint;
  // The copied hint still refers to the caller's choices, so it is pointed at the host's own list.
  hint_.choices = hint_choices_;
  kept_choices_.clear();
  if (!keep_frames_) return;
  for (const WaitHint::Choice& choice : hint.choices) {
    kept_choices_.push_back({std::string(choice.key), std::string(choice.label), choice.row,
                             choice.effect, std::string(choice.text)});
  }
}

double HeadlessHost::seconds_since_midnight() const {
  const double seconds = time_of_day_at_start_ + std::chrono::duration<double>(now_).count();
  // Wraps at midnight: a noon start plus 13 hours gives 90000 s, returned as 3600.
  return std::fmod(seconds, 24 * 3600.0);
}

}  // namespace kerbwise
