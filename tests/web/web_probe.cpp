// Computes, on the headless host, what the web page must show while the browser test plays it,
// so that the test can compare the canvas pixel by pixel with the core's own pages.
//
//   web_probe PLAN FROM TO OUT.json
//       Plays PLAN once for every time of day from FROM to TO, in hundredths of a second since
//       midnight: the clock seeds
//       the random order, and the browser test only knows roughly when the page started. Writes
//       the pages that stay on screen (each drawn once, as colour numbers in base64), and for
//       each distinct order of signs the steps: the page to wait for and the keys the test then
//       sends, by keyboard or by touch. The plans:
//         test      a whole test with misses and one answer by touch, Y, a review stopped
//                   with Esc, F2
//         review    the review stopped with Esc, then F2
//         esc       Esc where it does nothing (the menu, a sign being shown), where it clears
//                   the name being typed (the miss's verdict names the name typed after it),
//                   and at the answer wait, where it restarts; then F2
//         f2        F2 while the name is typed: the program ends once the line is accepted
//         shift-f2  Shift+F2 during a review's first pause: the program ends after it
//         touches   T and R touched at once, so that the R is typed at the name prompt;
//                   Enter, Esc at the first answer list, F2
//       Each step also names what its wait acts on, as the trainer told the headless host, and
//       each page its text rows as read back through the font ('#' for a cell of a picture).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/pc/cp437.h"
#include "platform/key_text.h"
#include "signs/signs.h"
#include "tests/support/key_notation.h"
#include "tests/support/learner.h"
#include "tests/support/screen_reading.h"

namespace {

using namespace kerbwise;
using namespace std::chrono_literals;

constexpr std::string_view kName = "Zo\u00eb";  // typed with an accented key
constexpr int kMisses = 2;                      // the first two questions are answered wrongly
constexpr int kTouchQuestion = 3;               // and the third by a tap on its on-screen letter

// What the browser test does at a step: `how` is "press" (a key by its Playwright name),
// "type" (characters), "tap" (the on-screen key of that label) or "touches" (the on-screen
// keys of these labels, touched at once).
struct Action {
  std::string how;
  std::string what;
};

struct Delivery {
  std::size_t frame = 0;  // the frame on screen when the user acts
  Action action;
};

struct Step {
  std::size_t page = 0;
  std::string label;
  std::string wait;  // what the wait on this page acts on, as the trainer told its host
  std::vector<Action> actions;
};

// The page's name of a hint's kind.
std::string wait_name(WaitHint::Kind kind) {
  return std::string(name_of(kind));
}

struct Session {
  std::vector<int> signs;  // in the order the test asked them
  std::vector<Step> steps;
};

enum class Plan { test, review, esc, f2, shift_f2, touches };

// The text a person would read first on a page, or the sign it shows.
std::string label_of(const Frame& frame) {
  if (const auto sign = testing::sign_shown(frame.pixels, frame.width, frame.height)) {
    return "sign " + std::to_string(*sign);
  }
  // The first line of text; rows through a picture read as unknown cells.
  for (const std::string& row : testing::text_rows(frame)) {
    const auto first = row.find_first_not_of(' ');
    if (first == std::string::npos || row.find('#') != std::string::npos) continue;
    // The label is for a person reading the test's log: upper-half characters as '?'.
    std::string label = row.substr(first);
    for (char& c : label) c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return label;
  }
  return "an empty screen";
}

class PagePool {
 public:
  std::size_t add(const Frame& frame) {
    const std::string key = std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                            std::string(frame.pixels.begin(), frame.pixels.end());
    const auto [where, inserted] = index_.try_emplace(key, frames_.size());
    if (inserted) {
      frames_.push_back(frame);
      labels_.push_back(label_of(frame));
    }
    return where->second;
  }
  const std::vector<Frame>& frames() const { return frames_; }
  const std::string& label(std::size_t page) const { return labels_[page]; }

 private:
  std::map<std::string, std::size_t> index_;
  std::vector<Frame> frames_;
  std::vector<std::string> labels_;
};

Session play(Plan plan, double time_of_day, PagePool& pool) {
  HeadlessHost host;
  host.set_time_of_day(time_of_day);
  host.set_time_limit(1h);
  Trainer trainer(host);
  Session session;
  std::vector<Delivery> deliveries;
  std::vector<std::pair<HostTime, Action>> timed;
  int menus = 0;

  const auto act = [&](Action action, const std::vector<KeyText>& keys) {
    for (const KeyText& key : keys) host.press(key);
    deliveries.push_back({host.frames().size() - 1, std::move(action)});
  };

  // A key at a moment in virtual time: the test sends it when it sees the page then on screen.
  const auto press_later = [&](std::chrono::milliseconds after, Action action, KeyText key) {
    const HostTime when = host.now() + after;
    host.add({Timing::Kind::at, when, 0}, InputEvent::key_text(std::move(key)));
    timed.emplace_back(when, std::move(action));
  };
  const auto review_stopped_in_second_slide = [&] {
    act({"press", "r"}, {"r"});
    // Slide 1 shows for two seconds; Esc during slide 2 takes effect at its end.
    press_later(2500ms, {"press", "Escape"}, KeyText(1, key::esc));
  };
  const auto quit = [&] { act({"press", "F2"}, {extended_key(scan::f2)}); };
  const TypedText name = typed_keys(kName);

  host.on_idle([&] {
    const State& state = trainer.state();
    switch (testing::waiting_by_state(trainer)) {
      case testing::Waiting::menu:
        ++menus;
        if (plan == Plan::touches && menus == 1) {
          act({"touches", "Test Review"}, {"T", "R"});
        } else if (plan == Plan::shift_f2) {
          act({"press", "r"}, {"r"});
          press_later(500ms, {"press", "Shift+F2"}, extended_key(scan::shift_f2));
        } else if (menus == 1 && plan != Plan::review) {
          if (plan == Plan::esc) act({"press", "Escape"}, {KeyText(1, key::esc)});
          act({"press", "t"}, {"t"});
        } else if ((plan == Plan::test && menus == 2) || (plan == Plan::review && menus == 1)) {
          review_stopped_in_second_slide();
        } else {
          if (plan == Plan::esc) act({"press", "Escape"}, {KeyText(1, key::esc)});
          quit();
        }
        break;
      case testing::Waiting::name_prompt:
        if (plan == Plan::esc) {
          act({"type", "Ann"}, testing::keys("Ann"));
          act({"press", "Escape"}, {KeyText(1, key::esc)});
        }
        if (plan == Plan::f2) {
          act({"type", "Zo"}, testing::keys("Zo"));
          quit();
          act({"type", "\u00eb"}, typed_keys("\u00eb").keys);
        } else if (plan != Plan::touches) {
          act({"type", std::string(kName)}, name.keys);
        }
        act({"press", "Enter"}, {KeyText(1, key::enter)});
        break;
      case testing::Waiting::try_again:
        act({"press", "y"}, {"y"});
        break;
      case testing::Waiting::answers: {
        const int question = state.right_count + state.miss_count + 1;
        const int sign = state.current_sign;
        session.signs.push_back(sign);
        if ((plan == Plan::esc && question == 2) || plan == Plan::touches) {
          act({"press", "Escape"}, {KeyText(1, key::esc)});
        } else if (question <= kMisses) {
          const char wrong = static_cast<char>(answer_letter(sign % kSignCount + 1) - 'A' + 'a');
          act({"press", std::string(1, wrong)}, {KeyText(1, wrong)});
          // The verdict shows for two seconds, then the next sign for two: an Esc while the
          // sign is shown is discarded by the answer list.
          if (plan == Plan::esc) press_later(3000ms, {"press", "Escape"}, KeyText(1, key::esc));
        } else if (question == kTouchQuestion) {
          const KeyText letter = testing::right_answer(state);
          act({"tap", letter}, {letter});
        } else {
          const KeyText letter = testing::right_answer(state, /*lower_case=*/true);
          act({"press", letter}, {letter});
        }
        break;
      }
      case testing::Waiting::unknown:
        break;
    }
  });
  run_to_end(trainer, host);

  const std::vector<Frame>& frames = host.frames();
  for (const auto& [time, action] : timed) {
    std::size_t frame = 0;
    while (frame + 1 < frames.size() && frames[frame + 1].time <= time) ++frame;
    deliveries.push_back({frame, action});
  }
  // The pages a person sees: each one the program waited on, by a pause or for a key, and the
  // last. The rest are drawn and replaced at once.
  std::vector<bool> waited(frames.size(), false);
  for (std::size_t i = 0; i + 1 < frames.size(); ++i)
    waited[i] = frames[i + 1].time > frames[i].time;
  waited.back() = true;
  for (const Delivery& delivery : deliveries) waited[delivery.frame] = true;

  std::map<std::size_t, std::vector<Action>> actions_at;
  for (Delivery& delivery : deliveries) {
    actions_at[delivery.frame].push_back(std::move(delivery.action));
  }
  // The hint of the last wait on a page.
  const auto wait_on = [&](std::size_t frame) {
    WaitHint::Kind kind = WaitHint::Kind::none;
    for (const HintedWait& wait : host.hinted_waits()) {
      if (wait.frames == frame + 1) kind = wait.kind;
    }
    return wait_name(kind);
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!waited[i]) continue;
    const std::size_t page = pool.add(frames[i]);
    std::vector<Action>& actions = actions_at[i];
    if (!session.steps.empty() && session.steps.back().page == page) {
      session.steps.back().actions.insert(session.steps.back().actions.end(), actions.begin(),
                                          actions.end());
      continue;
    }
    session.steps.push_back({page, pool.label(page), wait_on(i), std::move(actions)});
  }
  return session;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t chunk = std::uint32_t{bytes[i]} << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
    text += kDigits[(chunk >> 18) & 63];
    text += kDigits[(chunk >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
  }
  return text;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

int usage() {
  std::fprintf(stderr, "usage: web_probe test|review|esc|f2|shift-f2|touches FROM TO OUT.json\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return usage();
  static const std::map<std::string_view, Plan> kPlans = {
      {"test", Plan::test}, {"review", Plan::review},     {"esc", Plan::esc},
      {"f2", Plan::f2},     {"shift-f2", Plan::shift_f2}, {"touches", Plan::touches}};
  const auto plan = kPlans.find(argv[1]);
  if (plan == kPlans.end()) return usage();
  const long from = std::strtol(argv[2], nullptr, 10);
  const long to = std::strtol(argv[3], nullptr, 10);
  constexpr long kDay = 24L * 3600 * 100;
  if (from < 0 || to < from || to - from > 60 * 100) return usage();

  PagePool pool;
  std::map<std::vector<int>, std::pair<Session, std::vector<long>>> orders;
  for (long hundredths = from; hundredths <= to; ++hundredths) {
    const long seed = hundredths % kDay;
    Session session = play(plan->second, static_cast<double>(seed) / 100.0, pool);
    auto [where, inserted] =
        orders.try_emplace(session.signs, std::move(session), std::vector<long>{});
    where->second.second.push_back(seed);
  }

  std::ofstream out(argv[4]);
  out << "{\"palette\": [";
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    out << (i ? ", " : "") << "[" << int{kPalette[i].r} << ", " << int{kPalette[i].g} << ", "
        << int{kPalette[i].b} << "]";
  }
  out << "],\n\"pages\": [\n";
  for (std::size_t i = 0; i < pool.frames().size(); ++i) {
    const Frame& frame = pool.frames()[i];
    out << (i ? ",\n" : "") << "{\"width\": " << frame.width << ", \"height\": " << frame.height
        << ", \"label\": " << quoted(pool.label(i)) << ", \"rows\": [";
    const std::vector<std::string> rows = testing::text_rows(frame);
    for (std::size_t r = 0; r < rows.size(); ++r)
      out << (r ? ", " : "")
          << quoted(utf8_from_cp437(
                 std::span(reinterpret_cast<const std::uint8_t*>(rows[r].data()), rows[r].size())));
    out << "], \"pixels\": \"" << base64(frame.pixels) << "\"}";
  }
  out << "],\n\"candidates\": [\n";
  bool first_candidate = true;
  for (const auto& [signs, entry] : orders) {
    const auto& [session, seeds] = entry;
    out << (first_candidate ? "" : ",\n") << "{\"seeds\": [";
    first_candidate = false;
    for (std::size_t i = 0; i < seeds.size(); ++i) out << (i ? ", " : "") << seeds[i];
    out << "], \"steps\": [";
    for (std::size_t s = 0; s < session.steps.size(); ++s) {
      const Step& step = session.steps[s];
      out << (s ? ",\n  " : "\n  ") << "{\"page\": " << step.page
          << ", \"label\": " << quoted(step.label) << ", \"wait\": " << quoted(step.wait)
          << ", \"actions\": [";
      for (std::size_t a = 0; a < step.actions.size(); ++a) {
        out << (a ? ", " : "") << "{\"how\": " << quoted(step.actions[a].how)
            << ", \"what\": " << quoted(step.actions[a].what) << "}";
      }
      out << "]}";
    }
    out << "]}";
  }
  out << "]}\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "web_probe: cannot write %s\n", argv[4]);
    return 1;
  }
  std::printf("%zu pages, %zu orders of signs\n", pool.frames().size(), orders.size());
  return 0;
}
