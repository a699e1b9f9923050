#include "hosts/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <thread>

#include "hosts/sdl/beeper.h"
#include "hosts/sdl/key_mapping.h"
#include "hosts/sdl/signal_bridge.h"
#include "hosts/sdl/title.h"
#include "hosts/sdl/wait_plan.h"

namespace kerbwise {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The window system shows a new window a little later and asks for its first picture then.
constexpr HostTime kSettleTime = 200ms;

}  // namespace

// The members are built in the order they are declared and destroyed in reverse, and that
// order is what makes the host safe to start and to end:
//  - `signals_` before `video_`: the signals must be blocked before SDL starts any thread, so
//    that every thread inherits the mask and only the bridge's thread takes them;
//  - `video_` before `window_` and `beeper_`: SDL must be running for a window or an audio
//    device, and both must be gone before SDL quits;
//  - the bridge is stopped first of all, in the destructor's body, because its thread pushes
//    events into SDL's queue.
class SdlHost::Parts {
 public:
  explicit Parts(const WindowOptions& options);
  ~Parts();
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  void present(const Image& image);
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline);
  HostTime now() const { return std::chrono::duration_cast<HostTime>(Clock::now() - started_); }
  void beep() { beeper_.beep(now()); }
  void show_progress(const Progress& progress) { window_.set_title(window_title(progress)); }

 private:
  // Collects what the window system has sent, blocking at most `timeout_ms` (0: not at all,
  // -1: until something arrives).
  void collect(int timeout_ms);
  void handle(const SDL_Event& event);
  void close_requested();

  Clock::time_point started_ = Clock::now();
  SignalBridge signals_;
  Video video_;
  PageWindow window_;
  Beeper beeper_;

  std::deque<InputEvent> pending_;
  bool close_sent_ = false;
  bool exposed_ = false;
  std::uint16_t key_modifiers_ = 0;
  HostTime last_collect_{-kPollInterval};
};

SdlHost::Parts::Parts(const WindowOptions& options) : window_(options) {
  SDL_StartTextInput();
  signals_.start([] {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  });
  // Waiting for the first exposure here keeps the redraw it causes out of the first pause.
  // Each collect blocks until an event comes or the settling time is over.
  const HostTime settle_until = now() + kSettleTime;
  for (HostTime left = kSettleTime; !exposed_ && left > HostTime::zero();
       left = settle_until - now()) {
    collect(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }
  window_.redraw();
}

SdlHost::Parts::~Parts() {
  signals_.stop();
  SDL_StopTextInput();
}

// Drawn when the program next waits with no input pending (wait_for_input): a burst of keys,
// such as a paste at the name prompt, is taken in whole before the line is shown again.
void SdlHost::Parts::present(const Image& image) {
  window_.show(image);
}

void SdlHost::Parts::close_requested() {
  if (!close_sent_) pending_.push_back(InputEvent::close_request());
  close_sent_ = true;
}

void SdlHost::Parts::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close_requested();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close_requested();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          exposed_ = true;
          window_.invalidate();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          window_.invalidate();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      window_.targets_lost();
      break;
    case SDL_RENDER_DEVICE_RESET:
      window_.device_lost();
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      key_modifiers_ = keysym.mod;
      const KeyMeaning meaning = map_key_press({keysym.sym, keysym.scancode, keysym.mod});
      if (meaning.kind == KeyMeaning::Kind::key) {
        pending_.push_back(InputEvent::key_text(meaning.key));
      } else if (meaning.kind == KeyMeaning::Kind::toggle_fullscreen && event.key.repeat == 0) {
        window_.toggle_fullscreen();
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // The text follows the key press that typed it, so the modifiers of that press apply.
      TypedText typed = map_typed_text(event.text.text, key_modifiers_);
      for (KeyText& key : typed.keys) pending_.push_back(InputEvent::key_text(std::move(key)));
      if (typed.dropped > 0) beep();
      break;
    }
    default:
      break;
  }
}

void SdlHost::Parts::collect(int timeout_ms) {
  SDL_Event event;
  if (timeout_ms != 0) {
    if (SDL_WaitEventTimeout(&event, timeout_ms) == 1) handle(event);
  } else {
    SDL_PumpEvents();
  }
  // The rest of what is queued, without asking the window system again.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(event);
  }
  last_collect_ = now();
  beeper_.tick(last_collect_);
}

std::optional<InputEvent> SdlHost::Parts::wait_for_input(std::optional<HostTime> deadline) {
  for (;;) {
    if (!pending_.empty()) {
      InputEvent event = std::move(pending_.front());
      pending_.pop_front();
      return event;
    }
    const WaitStep step = plan_wait(now(), deadline, beeper_.next_wake(), last_collect_);
    // Nothing is waiting to be taken and time is about to pass, so what the program shows now
    // is what it shows while it waits: on screen with no wait for the display's vertical
    // blank. A step boundary's look at the queue draws nothing.
    if (lets_time_pass(step)) window_.redraw();
    switch (step.kind) {
      case WaitStep::Kind::answer_nothing:
        return std::nullopt;
      case WaitStep::Kind::collect_then_answer:
        collect(0);
        if (pending_.empty()) return std::nullopt;
        break;
      case WaitStep::Kind::block:
        collect(-1);
        break;
      case WaitStep::Kind::block_for:
        collect(static_cast<int>(step.block_ms.count()));
        break;
      case WaitStep::Kind::sleep_until:
        std::this_thread::sleep_until(started_ + step.wake);
        beeper_.tick(now());
        break;
    }
  }
}

SdlHost::SdlHost(const WindowOptions& options) : parts_(std::make_unique<Parts>(options)) {}

SdlHost::~SdlHost() = default;

void SdlHost::present(const Image& image) {
  parts_->present(image);
}

std::optional<InputEvent> SdlHost::wait_for_input(std::optional<HostTime> deadline) {
  return parts_->wait_for_input(deadline);
}

HostTime SdlHost::now() const {
  return parts_->now();
}

double SdlHost::seconds_since_midnight() const {
  const auto time = std::chrono::system_clock::now();
  const std::time_t whole_seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  const double fraction =
      std::chrono::duration<double>(time - std::chrono::system_clock::from_time_t(whole_seconds))
          .count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + std::max(0.0, fraction);
}

void SdlHost::beep() {
  parts_->beep();
}

void SdlHost::hint_wait(const WaitHint& hint) {
  parts_->show_progress(hint.progress);
}

}  // namespace kerbwise
