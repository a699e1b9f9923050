// libFuzzer target: the input bytes become a script of keys at chosen moments, and the whole
// trainer runs on the headless host until it quits or blocks for a key with the script used up.
// Any broken rule aborts, and the sanitizers report everything else.
//
// Each event takes one byte, sometimes two: the top three bits choose when it arrives, the low
// five what it is.
//
//   timing  0-3 when the program next blocks for a key, 4 at its next wait of any kind,
//           5 and 6 at a virtual time, each such time later than the one before by the next
//           byte × 25 ms or × 1 s (at once if the program is already past it),
//           7 after a number of further host calls (next byte mod 64)
//   what    0-15 one of the keys the screens act on, 16 any single character (next byte),
//           17 any extended key (next byte as the scan code), 18 F2 in a shift state,
//           19 a letter of either case, 20 a long line ended by Enter, 21 a name with quotes
//           and commas, 22 closing the window, 23-31 the right answer to the sign on screen

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"
#include "platform/screen.h"
#include "signs/signs.h"
#include "tests/support/learner.h"
#include "tests/support/trainer_run.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;

// Stands in the script for "the right answer at the moment of delivery": the host replaces it
// by the answer letter of the sign being asked, so that inputs can finish whole tests. No key
// text is three characters long, so it can never be typed.
const std::string kRightAnswer = "<right>";

constexpr std::array<char, 16> kScreenKeys = {
    't',      'T', 'r', 'R', 'q', 'Q', 'y', 'Y', 'n', 'N', key::esc, key::enter, key::backspace,
    key::tab, ',', '"'};

constexpr std::array<int, 4> kF2InEveryShiftState = {scan::f2, scan::shift_f2, scan::ctrl_f2,
                                                     scan::alt_f2};

constexpr std::array<std::string_view, 8> kTrickyNames = {
    "A,B", "\"A,B\"", "  Bob  ", "\"open, quote", "\"\"", ",", "\"Q\" x", "O\"Neil"};

// Without virtual time moving or a key being delivered, no screen makes this many host calls.
constexpr std::int64_t kCallsWithoutProgress = 100'000;

[[noreturn]] void broken(const char* rule) {
  std::fprintf(stderr, "rule broken: %s\n", rule);
  std::abort();
}

// Every bit set in any of `count` pixels. Kept out of the coverage feedback and the sanitizer
// checks, which would otherwise spend most of a run on this loop over each frame and learn
// nothing from it; a raw loop, because iterators would bring the instrumentation back.
__attribute__((noinline, no_sanitize("coverage", "address", "undefined"))) std::uint8_t bits_of(
    const std::uint8_t* pixels, std::size_t count) {
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits |= pixels[i];
  return bits;
}

std::uint8_t bits_of(std::span<const std::uint8_t> pixels) {
  return bits_of(pixels.data(), pixels.size());
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return position_ == bytes_.size(); }
  std::uint8_t next() { return done() ? 0 : bytes_[position_++]; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The headless host, with every rule of the run checked as the trainer calls it.
class CheckingHost final : public BlockingHost {
 public:
  HeadlessHost& script() { return inner_; }
  void watch(const Trainer& trainer) { trainer_ = &trainer; }
  bool saw_exit_key() const { return saw_exit_key_; }

  void present(const Image& image) override {
    const bool page = image.width == kPageWidth && image.height == kPageHeight;
    const bool text_screen = (image.width == 320 || image.width == 640) && image.height == 200;
    if (!page && !text_screen) broken("a frame of an unknown size");
    if (image.pixels.size() != static_cast<std::size_t>(image.width * image.height)) {
      broken("a frame whose pixels do not fill it");
    }
    if ((bits_of(image.pixels) & 0xF0) != 0) broken("a pixel outside the colours 0 to 15");
    // Printing keeps to rows 1 to 24 and the pictures end well above them.
    if (trainer_->screen().mode() == DisplayMode::graphics &&
        bits_of(image.pixels.subspan((kTextRows - 1) * kCellSize * kPageWidth)) != 0) {
      broken("something drawn in text row 25");
    }
    inner_.present(image);
  }

  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) override {
    check_state();
    if (++calls_without_progress_ > kCallsWithoutProgress) broken("host calls without progress");
    const HostTime before = inner_.now();
    std::optional<InputEvent> event = inner_.wait_for_input(deadline);
    if (event || inner_.now() != before) calls_without_progress_ = 0;
    if (!event) return event;
    if (event->kind == InputEvent::Kind::close) {
      saw_exit_key_ = true;
    } else if (event->key == kRightAnswer) {
      const State& state = trainer_->state();
      const bool asking = state.current_sign >= 1 && state.current_sign <= kSignCount;
      event->key = asking ? testing::right_answer(state) : "A";
    }
    const std::string& k = event->key;
    if (is_f2(k) || k == "q" || k == "Q" || k == "n" || k == "N") saw_exit_key_ = true;
    return event;
  }

  HostTime now() const override { return inner_.now(); }
  double seconds_since_midnight() const override { return inner_.seconds_since_midnight(); }
  void beep() override { inner_.beep(); }

 private:
  void check_state() const {
    const State& state = trainer_->state();
    if (state.right_count < 0 || state.right_count > 21) broken("right_count outside 0 to 21");
    if (state.miss_count < 0) broken("miss_count below 0");
    int answered = 0;
    for (int sign = 1; sign <= kSignCount; ++sign) {
      if (state.answered[sign]) ++answered;
    }
    if (state.answered[0]) broken("answered flag 0 was set");
    // Each right answer marks a sign not marked before; the verdict is printed between
    // marking the sign and counting the answer.
    if (answered != state.right_count && answered != state.right_count + 1) {
      broken("answered flags and right_count disagree");
    }
    if (state.current_sign < 0 || state.current_sign > kSignCount) broken("current_sign");
    if (state.review_index < 0 || state.review_index > kSignCount) broken("review_index");
    if (state.player_name.size() > 255) broken("a name longer than 255 characters");

    const Screen& screen = trainer_->screen();
    const TextCursor cursor = screen.cursor();
    const int columns = screen.mode() == DisplayMode::graphics ? 40 : screen.text_columns();
    if (cursor.row < 1 || cursor.row > kLastPrintRow || cursor.column < 1 ||
        cursor.column > columns + 1) {
      broken("the text cursor outside the screen");
    }
    if (screen.active_page() < 0 || screen.active_page() > 1 || screen.visible_page() < 0 ||
        screen.visible_page() > 1) {
      broken("a page other than 0 and 1");
    }
  }

  HeadlessHost inner_;
  const Trainer* trainer_ = nullptr;
  std::int64_t calls_without_progress_ = 0;
  bool saw_exit_key_ = false;
};

void add_event(ByteReader& bytes, HeadlessHost& script, HostTime& last_at) {
  const std::uint8_t choice = bytes.next();
  Timing timing = Timing::when_idle();
  switch (choice >> 5) {
    case 4:
      timing = Timing::when_waiting();
      break;
    case 5:
      last_at += 25ms * bytes.next();
      timing = Timing{Timing::Kind::at, last_at, 0};
      break;
    case 6:
      last_at += 1s * bytes.next();
      timing = Timing{Timing::Kind::at, last_at, 0};
      break;
    case 7:
      timing = Timing::after_calls(bytes.next() % 64);
      break;
    default:
      break;
  }
  const int what = choice & 31;
  if (what < 16) {
    script.press(std::string(1, kScreenKeys[what]), timing);
  } else if (what == 16) {
    script.press(std::string(1, static_cast<char>(bytes.next())), timing);
  } else if (what == 17) {
    script.press(extended_key(bytes.next()), timing);
  } else if (what == 18) {
    script.press(extended_key(kF2InEveryShiftState[bytes.next() % 4]), timing);
  } else if (what == 19) {
    const std::uint8_t letter = bytes.next();
    script.press(std::string(1, static_cast<char>((letter & 32 ? 'a' : 'A') + letter % 26)),
                 timing);
  } else if (what == 20) {
    // 100 to 355 characters: past the 255 the line holds, and over several rows.
    const int length = 100 + bytes.next();
    const char filler = static_cast<char>(' ' + bytes.next() % 95);
    for (int i = 0; i < length; ++i) script.press(std::string(1, filler), timing);
    script.press(std::string(1, key::enter), timing);
  } else if (what == 21) {
    script.type(kTrickyNames[bytes.next() % kTrickyNames.size()], timing);
    script.press(std::string(1, key::enter), timing);
  } else if (what == 22) {
    script.add(timing, InputEvent::close_request());
  } else {
    script.press(kRightAnswer, timing);
  }
}

void run_script(std::span<const std::uint8_t> input) {
  CheckingHost host;
  HeadlessHost& script = host.script();
  script.keep_frames(false);
  script.set_time_limit(std::chrono::hours(2));
  ByteReader bytes(input);
  // The first byte sets the time of day, so the seed and the order of the signs vary.
  script.set_time_of_day(bytes.next() * 337.5);
  HostTime last_at{};
  while (!bytes.done()) add_event(bytes, script, last_at);

  Trainer trainer(host);
  host.watch(trainer);
  // KERBWISE_FUZZ_VERBOSE=1 tells how each run ended, for looking at a single input.
  static const bool verbose = std::getenv("KERBWISE_FUZZ_VERBOSE") != nullptr;
  const auto tell = [&](const char* outcome) {
    if (!verbose) return;
    const State& state = trainer.state();
    std::fprintf(stderr, "%s after %.2f s: %lld restarts, %d right, %d missed, %d beeps\n", outcome,
                 std::chrono::duration<double>(script.now()).count(),
                 static_cast<long long>(trainer.restarts()), state.right_count, state.miss_count,
                 script.beeps());
  };
  std::optional<int> status;
  try {
    status = run_to_end(trainer, host);
  } catch (const ScriptExhausted&) {
    // Waiting for a key, or out of virtual time: as far as the run goes, fine.
    tell("waiting");
    return;
  } catch (...) {
    broken("an exception left the trainer");
  }
  tell("quit");
  if (!host.saw_exit_key()) broken("the program ended without Q, N, F2 or a close");
  if (const std::string fault = testing::quit_fault(status, trainer, script); !fault.empty()) {
    broken(fault.c_str());
  }
}

}  // namespace
}  // namespace kerbwise

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kerbwise::run_script({data, size});
  return 0;
}
