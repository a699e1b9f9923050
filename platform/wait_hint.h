#pragma once

// What the program's current wait acts on, for a host that offers keys of its own (on a touch
// screen, say), shows how far a test has come, or decides which keys the browser may keep. It
// only describes the wait: every key still arrives as an input event and is judged by the
// program as ever.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kerbwise {

// In a test: right answers so far, tries so far (right and missed), and the right answers that
// end it.
struct TestProgress {
  int right = 0;
  int tries = 0;
  int goal = 0;
  friend bool operator==(const TestProgress&, const TestProgress&) = default;
};

// In a review: the slide showing (1 to `slides`).
struct ReviewProgress {
  int slide = 0;
  int slides = 0;
  friend bool operator==(const ReviewProgress&, const ReviewProgress&) = default;
};

// Nothing outside a test or a review.
using Progress = std::variant<std::monostate, TestProgress, ReviewProgress>;

// The words for `progress` that every host shows: "7 of 21 right · 9 tries", "Sign 3 of 22",
// empty for none. UTF-8.
std::string progress_text(const Progress& progress);

struct WaitHint {
  enum class Kind {
    none,       // a picture, a pause or a verdict: keys typed now wait for the coming waits
    menu,       // T, R or Q
    line,       // the name prompt: a typed line, ended by Enter
    answers,    // a letter A to V, or Esc; any other key is a wrong answer
    review,     // Esc, acted on at the end of the slide it is pressed in
    try_again,  // Y or N
  };
  // Which screen shows while the program waits. During a test's `sign` the picture is the
  // question: nothing that names it may be given away.
  enum class Scene { banner, menu, name, sign, answers, right, missed, result, slide, ended };
  // What taking a choice costs the learner, so that a host can keep such keys apart.
  enum class Effect { none, throws_work_away, ends_program };
  struct Choice {
    std::string_view key;    // the key text it sends, as the keyboard would
    std::string_view label;  // what the screen calls it
    int row = 0;             // the text row (1 to 25) on screen that stands for it; 0 for none
    Effect effect = Effect::none;
    // That row's own text (at the answers, the sign's name), in code page 437.
    std::string_view text{};
    friend bool operator==(const Choice&, const Choice&) = default;
  };

  Kind kind = Kind::none;
  Scene scene = Scene::banner;
  std::span<const Choice> choices{};
  Progress progress{};
  // The most choices any wait of the program offers: the room a host keeps for its keys.
  int most_choices = 0;

  // The choice `key_text` takes: its key, or a letter key in either case.
  const Choice* choice_for(std::string_view key_text) const;
  // Whether the program acts on `key_text` at this wait, now or once the wait it is kept for
  // comes: a choice, F2, a key the name prompt edits with, any key at the answers and at a
  // pause. A host lets its own keys (a browser's, say) act only on the others.
  bool acts_on(std::string_view key_text) const;

  friend bool operator==(const WaitHint& a, const WaitHint& b) {
    return a.kind == b.kind && a.scene == b.scene && a.progress == b.progress &&
           a.most_choices == b.most_choices &&
           std::equal(a.choices.begin(), a.choices.end(), b.choices.begin(), b.choices.end());
  }
};

// The names a page sees: "none", "menu", "line", "answers", "review", "try-again"; "banner",
// "menu", "name", "sign", ...; "none", "throws-work-away", "ends-program".
std::string_view name_of(WaitHint::Kind kind);
std::string_view name_of(WaitHint::Scene scene);
std::string_view name_of(WaitHint::Effect effect);

}  // namespace kerbwise
