#pragma once

// A host with no display and no keyboard: a virtual clock that jumps to each deadline, a script
// of input events, and a log of every presented frame. A whole test session runs in
// milliseconds, and every pause and key wait can be checked to the microsecond.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"

namespace kerbwise {

// When a scripted event reaches the program.
struct Timing {
  enum class Kind {
    at,            // at a virtual time, or at once if that time has passed
    when_waiting,  // the next time the program waits: a pause or a key wait
    when_idle,     // the next time the program blocks for a key with no deadline
    after_calls,   // after `calls` further calls of wait_for_input, polls included
  };
  Kind kind = Kind::when_idle;
  HostTime time{};
  int calls = 0;

  static Timing at_ms(std::int64_t ms) { return {Kind::at, std::chrono::milliseconds(ms), 0}; }
  static Timing when_waiting() { return {Kind::when_waiting, {}, 0}; }
  static Timing when_idle() { return {Kind::when_idle, {}, 0}; }
  static Timing after_calls(int calls) { return {Kind::after_calls, {}, calls}; }
};

struct ScriptedEvent {
  Timing timing;
  InputEvent event;
};

struct Frame {
  HostTime time{};
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  // What was printed on it: 25 rows of `text_columns` code page 437 codes.
  int text_columns = 0;
  std::vector<std::uint8_t> text;
};

// A choice of a hint, its texts kept.
struct HintedChoice {
  std::string key;
  std::string label;
  int row = 0;
  WaitHint::Effect effect = WaitHint::Effect::none;
  std::string text;
  friend bool operator==(const HintedChoice&, const HintedChoice&) = default;
};

// A wait of the program that may last (a pause or a key wait, not a poll), with the hint it
// had been given for it.
struct HintedWait {
  HostTime time{};
  bool timed = false;  // a pause: it ends by its deadline
  WaitHint::Kind kind = WaitHint::Kind::none;
  std::size_t frames = 0;  // frames presented before it: it waits on the last of them
  WaitHint::Scene scene = WaitHint::Scene::banner;
  std::vector<HintedChoice> choices;
  Progress progress{};
  int most_choices = 0;
};

// Thrown when the program blocks for a key and the script has nothing left to give, or when
// virtual time passes the limit: the run is over as far as the test is concerned.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when a run goes on past what any finite test needs (frames kept, waits kept, or the
// virtual time allowed when the test set no limit of its own): a script that never ends fails
// within seconds and says so, instead of running for minutes and filling the memory.
class RunawayScript : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class HeadlessHost final : public BlockingHost {
 public:
  HeadlessHost() = default;

  // Events are delivered strictly in the order they are added.
  void add(Timing timing, InputEvent event);
  // Each character of `text` as a key, every one delivered when the program next blocks.
  void type(std::string_view text, Timing timing = Timing::when_idle());
  void press(std::string key_text, Timing timing = Timing::when_idle());
  bool script_done() const { return script_.empty(); }

  // Frames and hinted waits are kept unless turned off (long soak runs keep only the last frame).
  void keep_frames(bool keep) { keep_frames_ = keep; }
  const std::vector<Frame>& frames() const { return frames_; }
  const Frame& last_frame() const;

  // The most frames and hinted waits kept, and the virtual time a run may take when the test
  // sets no limit: far beyond any test's needs.
  static constexpr std::size_t kMostKeptFrames = 10'000;
  static constexpr std::size_t kMostKeptWaits = 100'000;
  static constexpr HostTime kRunawayTime = std::chrono::hours(24);

  void set_time_of_day(double seconds) { time_of_day_at_start_ = seconds; }
  // Past `limit` the run is over as far as the test is concerned (ScriptExhausted).
  void set_time_limit(HostTime limit) { time_limit_ = limit; }
  // Called whenever the program blocks for a key with no deadline and nothing is due.
  void on_idle(std::function<void()> callback) { on_idle_ = std::move(callback); }

  int beeps() const { return beeps_; }
  // The last hint given, and the hint of every wait since the start (kept with the frames).
  const WaitHint& hint() const { return hint_; }
  const std::vector<HintedWait>& hinted_waits() const { return hinted_waits_; }
  std::int64_t wait_calls() const { return wait_calls_; }

  void present(const Image& image) override;
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) override;
  HostTime now() const override { return now_; }
  double seconds_since_midnight() const override;
  void beep() override { ++beeps_; }
  void hint_wait(const WaitHint& hint) override;

 private:
  // Throws ScriptExhausted or RunawayScript once the virtual time is past its limit.
  void check_time() const;
  // When the front event becomes due in this wait, if it does.
  std::optional<HostTime> due_time(const ScriptedEvent& event, std::optional<HostTime> deadline,
                                   bool polling) const;

  std::deque<ScriptedEvent> script_;
  int calls_since_delivery_ = 0;
  std::vector<Frame> frames_;
  Frame last_frame_;
  bool keep_frames_ = true;
  HostTime now_{};
  std::optional<HostTime> time_limit_;  // none: kRunawayTime, past which the run is a runaway
  double time_of_day_at_start_ = 12 * 3600.0;
  std::function<void()> on_idle_;
  int beeps_ = 0;
  std::vector<WaitHint::Choice> hint_choices_;
  WaitHint hint_;                           // its choices are `hint_choices_`
  std::vector<HintedChoice> kept_choices_;  // the same, their texts kept
  std::vector<HintedWait> hinted_waits_;
  std::int64_t wait_calls_ = 0;
};

}  // namespace kerbwise
