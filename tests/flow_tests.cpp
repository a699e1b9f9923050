#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "signs/signs.h"
#include "tests/support/key_notation.h"
#include "tests/support/learner.h"
#include "tests/support/screen_reading.h"
#include "tests/support/step_timing.h"
#include "tests/support/trainer_run.h"

namespace kerbwise {
namespace {

using namespace std::chrono_literals;
using ::kerbwise::testing::all_black;
using ::kerbwise::testing::drawing_out_of_sight;
using ::kerbwise::testing::keys;
using ::kerbwise::testing::Learner;
using ::kerbwise::testing::press_at_step;
using ::kerbwise::testing::Round;
using ::kerbwise::testing::sign_shown;
using ::kerbwise::testing::text_row;
using ::kerbwise::testing::text_rows;
using ::kerbwise::testing::type_keys;
using ::kerbwise::testing::Waiting;

const std::vector<std::string> kTitleRows = {"   KERBWISE",
                                             "",
                                             "",
                                             "",
                                             "Press <ESC> at any time to stop.",
                                             "",
                                             "",
                                             "",
                                             "(T)est or (R)eview or (Q)uit?"};

std::vector<std::string> first_rows(const std::vector<std::string>& rows, std::size_t count) {
  return {rows.begin(), rows.begin() + static_cast<long>(std::min(count, rows.size()))};
}

class FlowTest : public ::testing::Test {
 protected:
  std::vector<std::string> visible_rows() const {
    const Image image = trainer.screen().visible_image();
    return text_rows(image.pixels, image.width);
  }
  std::optional<int> run() { return ::kerbwise::testing::run(trainer, host).exit_status; }
  // Frames presented at `time`, in order.
  std::vector<const Frame*> frames_at(HostTime time) const {
    std::vector<const Frame*> found;
    for (const Frame& frame : host.frames()) {
      if (frame.time == time) found.push_back(&frame);
    }
    return found;
  }
  std::string quit_fault(std::optional<int> status) const {
    return ::kerbwise::testing::quit_fault(status, trainer, host);
  }

  HeadlessHost host;
  Trainer trainer{host};
};

// One whole test, after which the trainer is left waiting at Try Again.
std::optional<Round> one_test_then_stay(std::int64_t start) {
  return start == 0 ? Round::whole_test : Round::stay;
}

TEST_F(FlowTest, BannerStandsAloneForOneSecondThenTheTitleScreen) {
  EXPECT_EQ(run(), std::nullopt);
  const auto at_start = frames_at(0ms);
  ASSERT_FALSE(at_start.empty());
  const auto banner = text_rows(*at_start.back());
  EXPECT_EQ(banner[0], "   KERBWISE");
  EXPECT_TRUE(std::all_of(banner.begin() + 1, banner.end(), [](auto& r) { return r.empty(); }));
  const auto at_one_second = frames_at(1s);
  ASSERT_EQ(at_one_second.size(), 1u);
  const auto title = text_rows(*at_one_second[0]);
  EXPECT_EQ(first_rows(title, 9), kTitleRows);
  EXPECT_TRUE(std::all_of(title.begin() + 9, title.end(), [](auto& r) { return r.empty(); }));
  EXPECT_EQ(trainer.screen().cursor(), (TextCursor{10, 1}));
  // The names the start-up read from its name text are the catalogue's, sign by sign.
  const State& state = trainer.state();
  for (int sign = 1; sign <= kSignCount; ++sign) {
    EXPECT_EQ(state.SignTable[sign], sign_name(sign)) << "sign " << sign;
  }
  EXPECT_EQ(state.name_position, (NameTextPosition{4, 0}));
}

// The menu takes the R without waiting, so the title, overwritten at once, is never shown: the
// banner gives way to the first sign.
TEST_F(FlowTest, AnRTypedDuringTheBannerStartsTheReviewAsSoonAsTheBannerEnds) {
  host.press("r", Timing::at_ms(400));
  EXPECT_EQ(run(), std::nullopt);
  ASSERT_FALSE(host.frames().empty());
  EXPECT_EQ(host.frames()[0].time, 0s);
  EXPECT_EQ(text_rows(host.frames()[0])[0], "   KERBWISE");
  const auto at_one_second = frames_at(1s);
  ASSERT_EQ(at_one_second.size(), 1u);
  Page sign_one{};
  {
    HeadlessHost other;
    Screen screen(other);
    screen.set_graphics_mode();
    draw_sign(screen, 1);
    sign_one = screen.page(0);
  }
  EXPECT_TRUE(std::equal(sign_one.begin(), sign_one.end(), at_one_second[0]->pixels.begin()));
}

TEST_F(FlowTest, OtherKeysAtTheMenuChangeNothing) {
  type_keys(host, "{Esc}{Enter}5x{F1}{Up} ");
  host.press(extended_key(scan::alt_f1));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(host.frames().size(), 2u);  // the banner and the title, nothing after
  EXPECT_EQ(first_rows(visible_rows(), 9), kTitleRows);
  EXPECT_EQ(trainer.screen().cursor(), (TextCursor{10, 1}));
}

struct ExitCase {
  const char* name;
  const char* menu_keys;
  const char* try_again_keys;
};
void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.menu_keys << " at the menu";
  if (*c.try_again_keys != '\0') *out << ", " << c.try_again_keys << " at Try Again";
}

class ExitTest : public FlowTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, EndsOnAnEmptyEightyColumnScreenWithStatusZero) {
  const bool test_first = *GetParam().try_again_keys != '\0';
  Learner learner(host, trainer, [&](std::int64_t start) {
    return start == 0 && test_first ? std::optional(Round::whole_test) : std::nullopt;
  });
  learner.quit_at_menu = GetParam().menu_keys;
  learner.quit_at_try_again = GetParam().try_again_keys;
  EXPECT_EQ(quit_fault(run()), "");
}

INSTANTIATE_TEST_SUITE_P(Exits, ExitTest,
                         ::testing::Values(ExitCase{"q", "q", ""}, ExitCase{"Q", "Q", ""},
                                           ExitCase{"F2AtMenu", "{F2}", ""},
                                           ExitCase{"NAfterTest", "t", "{Esc}x{F1}n"},
                                           ExitCase{"UpperNAfterTest", "t", "N"},
                                           ExitCase{"F2AtTryAgain", "t", "{F2}"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FlowTest, ATestOfOnlyRightAnswersNeedsTwentyOneTries) {
  Learner learner(host, trainer, one_test_then_stay);
  EXPECT_EQ(run(), std::nullopt);
  const auto rows = visible_rows();
  EXPECT_EQ(rows[0], "You needed  21  tries for 21 signs.");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "Try Again? (Y/N) Ann");
  const State& state = trainer.state();
  EXPECT_EQ(state.right_count, 21);
  EXPECT_EQ(state.miss_count, 0);
  EXPECT_EQ(std::count(state.answered.begin(), state.answered.end(), true), 21);
}

TEST_F(FlowTest, MissesAreNamedAndCounted) {
  Learner learner(host, trainer, one_test_then_stay);
  learner.wrong_keys = {"W", "w", "@", "`", extended_key(scan::f1), " ", "5"};
  learner.misses_per_test = 7;
  learner.lower_case = true;
  std::vector<int> asked;
  learner.on_screen = [&](Waiting screen, std::int64_t) {
    if (screen == Waiting::answers) asked.push_back(trainer.state().current_sign);
  };
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(visible_rows()[0], "You needed  28  tries for 21 signs.");
  EXPECT_EQ(trainer.state().miss_count, 7);
  // Each verdict is shown for two seconds: find the miss screens among the frames.
  int miss_screens = 0;
  for (const Frame& frame : host.frames()) {
    const auto rows = text_rows(frame);
    if (rows[1] != "MISSED THAT ONE Ann") continue;
    const int sign = asked[miss_screens++];
    EXPECT_EQ(rows[3], " IT WAS <" + trainer.state().SignTable[sign] + " >");
  }
  EXPECT_EQ(miss_screens, 7);
}

// A learner who knows the signs by sight: looks at the picture, finds its name in the answer
// list and types the letter printed in front of it, in either case. Every answer is right.
TEST_F(FlowTest, TheLetterBesideTheShownSignsNameAnswersIt) {
  type_keys(host, "tAnn{Enter}");
  int answers = 0;
  host.on_idle([&] {
    const std::vector<std::string> list = text_rows(host.last_frame());
    if (list[0].find(") ") == std::string::npos) return;  // not an answer list: Try Again
    if (answers == 2 * kSignCount) return;                // a learner who keeps missing gives up
    std::optional<int> shown;
    for (auto frame = host.frames().rbegin(); !shown && frame != host.frames().rend(); ++frame) {
      shown = sign_shown(frame->pixels, frame->width, frame->height);
    }
    ASSERT_TRUE(shown.has_value()) << "no sign was shown before answer list " << answers;
    const std::string caption = ") " + std::string(sign_name(*shown));
    const auto row = std::find_if(list.begin(), list.end(), [&](const std::string& r) {
      return r.ends_with(caption) && r.size() == caption.size() + 11;
    });
    ASSERT_NE(row, list.end()) << "the list does not name sign " << *shown;
    const char letter = (*row)[10];
    host.press(std::string(1, answers++ % 2 ? static_cast<char>(std::tolower(letter)) : letter));
  });
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(answers, 21);
  EXPECT_EQ(trainer.state().right_count, 21);
  EXPECT_EQ(trainer.state().miss_count, 0);
}

TEST_F(FlowTest, SignsAndVerdictsAreShownForTwoSecondsEach) {
  Learner learner(host, trainer, one_test_then_stay);
  EXPECT_EQ(run(), std::nullopt);
  const auto& frames = host.frames();
  int answer_lists = 0, verdicts = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const auto rows = text_rows(frames[i]);
    if (rows[0] == "          A) SCHOOL ZONE") {
      // The sign was on screen since the frame before.
      EXPECT_FALSE(all_black(frames[i - 1].pixels));
      EXPECT_EQ(frames[i].time - frames[i - 1].time, 2s);
      ++answer_lists;
    }
    if (rows[1].starts_with(" GOT IT RIGHT") && i + 1 < frames.size()) {
      EXPECT_EQ(frames[i + 1].time - frames[i].time, 2s);
      ++verdicts;
    }
  }
  EXPECT_EQ(answer_lists, 21);
  EXPECT_EQ(verdicts, 21);
}

// The codes printed on a frame, row by row, as the host is told them: trailing blanks dropped.
std::vector<std::string> printed_rows(const Frame& frame) {
  std::vector<std::string> rows;
  const auto columns = static_cast<std::size_t>(frame.text_columns);
  for (std::size_t at = 0; at + columns <= frame.text.size(); at += columns) {
    std::string row(frame.text.begin() + static_cast<long>(at),
                    frame.text.begin() + static_cast<long>(at + columns));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

// `printed` with '#' wherever `shown` reads no character: the edit cursor's underline.
std::vector<std::string> without_unread_cells(std::vector<std::string> printed,
                                              const std::vector<std::string>& shown) {
  for (std::size_t row = 0; row < std::min(printed.size(), shown.size()); ++row) {
    for (std::size_t column = 0; column < shown[row].size(); ++column) {
      if (shown[row][column] != '#') continue;
      if (printed[row].size() <= column) printed[row].resize(column + 1, ' ');
      printed[row][column] = '#';
    }
  }
  return printed;
}

// The run of scenes a host is told of, each once however many waits it lasts, by the names the
// page gets and keys its frame and verdict on.
std::vector<std::string_view> scene_names_of(const std::vector<HintedWait>& waits) {
  std::vector<std::string_view> names;
  for (const HintedWait& wait : waits) {
    if (names.empty() || names.back() != name_of(wait.scene)) names.push_back(name_of(wait.scene));
  }
  return names;
}

// What each wait tells the host, read from the hints the trainer sent and checked against the
// screen it waits on and what the learner did: a whole test with one miss, a whole review, the
// menu. The host learns which screen shows, the keys the screen offers with the rows that show
// them, how far the test or the review has come, and the text printed on the screen.
TEST_F(FlowTest, EveryWaitTellsTheHostWhatItActsOnWhereItIsAndHowFar) {
  using Scene = WaitHint::Scene;
  using Effect = WaitHint::Effect;
  Learner learner(host, trainer, [](std::int64_t start) -> std::optional<Round> {
    if (start == 0) return Round::whole_test;
    return start == 1 ? Round::whole_review : Round::stay;
  });
  learner.misses_per_test = 1;
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.restarts(), 2);

  const std::vector<HintedWait>& waits = host.hinted_waits();
  // By name, as the page gets them: a swap of two scenes would show a miss as right.
  std::vector<std::string_view> expected_scenes = {"banner", "menu", "name"};
  constexpr int kQuestions = 21 + 1;  // the right answers that end a test, and the one miss
  for (int question = 0; question < kQuestions; ++question) {
    expected_scenes.insert(expected_scenes.end(),
                           {"sign", "answers", question == 0 ? "missed" : "right"});
  }
  expected_scenes.insert(expected_scenes.end(),
                         {"result", "banner", "menu", "slide", "banner", "menu"});
  EXPECT_EQ(scene_names_of(waits), expected_scenes);

  const auto is_pause = [](Scene scene) {
    return scene == Scene::banner || scene == Scene::sign || scene == Scene::right ||
           scene == Scene::missed || scene == Scene::slide;
  };
  const std::map<std::string_view, std::string_view> kind_of = {
      {"banner", "none"}, {"menu", "menu"},        {"name", "line"},
      {"sign", "none"},   {"answers", "answers"},  {"right", "none"},
      {"missed", "none"}, {"result", "try-again"}, {"slide", "review"}};
  std::size_t most_choices = 0;
  for (const HintedWait& wait : waits) most_choices = std::max(most_choices, wait.choices.size());
  EXPECT_EQ(most_choices, static_cast<std::size_t>(kSignCount + 1));  // the letters and Esc

  int rights = 0, tries = 0, slide = 0;
  Scene before = Scene::ended;
  for (const HintedWait& wait : waits) {
    const std::string at =
        std::string(name_of(wait.scene)) + " at " + std::to_string(wait.time.count()) + " us";
    EXPECT_EQ(name_of(wait.kind), kind_of.at(name_of(wait.scene))) << at;
    EXPECT_EQ(wait.timed, is_pause(wait.scene)) << at;
    EXPECT_EQ(wait.most_choices, static_cast<int>(most_choices)) << at;
    ASSERT_GE(wait.frames, 1u) << at;
    const Frame& frame = host.frames()[wait.frames - 1];
    const std::vector<std::string> shown = text_rows(frame);
    const std::vector<std::string> printed = printed_rows(frame);
    ASSERT_EQ(printed.size(), 25u) << at;

    // How far: the right answers and tries so far, the verdict counted as it shows.
    const bool new_scene = wait.scene != before;
    before = wait.scene;
    if (new_scene && (wait.scene == Scene::right || wait.scene == Scene::missed)) {
      ++tries;
      if (wait.scene == Scene::right) ++rights;
    }
    if (new_scene && wait.scene == Scene::banner) rights = tries = 0;
    if (wait.scene == Scene::slide && wait.choices.size() == 1 && printed[22].empty()) ++slide;
    switch (wait.scene) {
      case Scene::sign:
      case Scene::answers:
      case Scene::right:
      case Scene::missed:
      case Scene::result:
        EXPECT_EQ(wait.progress, (Progress{TestProgress{rights, tries, 21}})) << at;
        break;
      case Scene::slide:
        EXPECT_EQ(wait.progress, (Progress{ReviewProgress{slide, kSignCount}})) << at;
        break;
      default:
        EXPECT_EQ(wait.progress, Progress{}) << at;
    }

    // The text the host is told is the text on screen; during a test's sign there is none, so
    // nothing names the sign, and a slide has only its caption.
    if (wait.scene == Scene::sign) {
      EXPECT_EQ(printed, std::vector<std::string>(25)) << at;
    } else if (wait.scene == Scene::slide) {
      for (int row = 0; row < 25; ++row) {
        if (row != 22) {
          EXPECT_EQ(printed[row], "") << at << ", row " << row + 1;
        }
      }
      if (!printed[22].empty()) {
        EXPECT_EQ(printed[22], std::string(9, ' ') + trainer.state().SignTable[slide]) << at;
        EXPECT_EQ(printed[22], shown[22]) << at;
      }
    } else {
      EXPECT_EQ(without_unread_cells(printed, shown), shown) << at;
    }

    // The keys, as the screen offers them.
    std::vector<HintedChoice> offered;
    switch (wait.scene) {
      case Scene::menu:
        ASSERT_EQ(wait.choices.size(), 3u) << at;
        for (const HintedChoice& choice : wait.choices) {
          // "(T)est or (R)eview or (Q)uit?"
          EXPECT_NE(shown[8].find("(" + choice.key + ")" + choice.label.substr(1)),
                    std::string::npos)
              << at << ": " << choice.label;
          EXPECT_EQ(name_of(choice.effect), choice.label == "Quit" ? "ends-program" : "none");
        }
        break;
      case Scene::result:
        ASSERT_EQ(wait.choices.size(), 2u) << at;
        EXPECT_NE(shown[2].find("(" + wait.choices[0].key + "/" + wait.choices[1].key + ")"),
                  std::string::npos);
        EXPECT_EQ(wait.choices[0].label, "Yes");
        EXPECT_EQ(name_of(wait.choices[0].effect), "none");
        EXPECT_EQ(wait.choices[1].label, "No");
        EXPECT_EQ(name_of(wait.choices[1].effect), "ends-program");
        break;
      case Scene::answers: {
        ASSERT_EQ(wait.choices.size(), static_cast<std::size_t>(kSignCount + 1)) << at;
        // Each letter stands for the row of the list that shows it, with the name it shows.
        for (std::size_t n = 0; n < static_cast<std::size_t>(kSignCount); ++n) {
          const HintedChoice& choice = wait.choices[n];
          ASSERT_GE(choice.row, 1) << at;
          const std::string& row = shown[static_cast<std::size_t>(choice.row - 1)];
          EXPECT_EQ(row, std::string(10, ' ') + choice.key + ") " + choice.text) << at;
          EXPECT_EQ(choice.label, choice.key);
          EXPECT_EQ(name_of(choice.effect), "none");
        }
        EXPECT_EQ(wait.choices.back(),
                  (HintedChoice{"\x1b", "Esc", 0, Effect::throws_work_away, ""}));
        EXPECT_EQ(name_of(wait.choices.back().effect), "throws-work-away");
        break;
      }
      case Scene::slide:
        EXPECT_EQ(wait.choices,
                  (std::vector<HintedChoice>{{"\x1b", "Esc", 0, Effect::throws_work_away, ""}}));
        break;
      default:
        EXPECT_EQ(wait.choices, std::vector<HintedChoice>{}) << at;
    }
  }
  EXPECT_EQ(slide, kSignCount);
}

TEST(ProgressText, SaysHowFarInTheWordsOfThePageAndTheWindow) {
  EXPECT_EQ(progress_text(TestProgress{7, 9, 21}), "7 of 21 right \xC2\xB7 9 tries");
  EXPECT_EQ(progress_text(TestProgress{1, 1, 21}), "1 of 21 right \xC2\xB7 1 try");
  EXPECT_EQ(progress_text(TestProgress{0, 0, 21}), "0 of 21 right \xC2\xB7 0 tries");
  EXPECT_EQ(progress_text(ReviewProgress{3, 22}), "Sign 3 of 22");
  EXPECT_EQ(progress_text(Progress{}), "");
}

// Which keys each wait acts on, as the trainer answers a host that must decide whether the
// browser may keep a key: asked at the first wait of each scene of a test and a review.
struct ActsOnCase {
  WaitHint::Scene scene;
  const char* keys;  // in the notation of keys()
  bool acts;
};

TEST_F(FlowTest, EachWaitSaysWhichKeysItActsOn) {
  using Scene = WaitHint::Scene;
  // clang-format off
  const ActsOnCase cases[] = {
      {Scene::banner,  "x{F5}{Tab}T{PgUp}", true},   // kept for the menu and the waits after it
      {Scene::menu,    "tTrRqQ{F2}{S-F2}", true},
      {Scene::menu,    "x {Tab}{Esc}{Enter}{BS}{F1}{F5}{Up}", false},
      {Scene::name,    "aZ 5@\x82{BS}{Tab}{Enter}{Esc}{Left}{Right}{Home}{End}{Up}{Down}", true},
      {Scene::name,    "{Ins}{Del}{C-Left}{C-Right}{C-End}{F2}{A-F2}", true},
      {Scene::name,    "{F1}{F5}{PgUp}{PgDn}{C-Home}\x7F\x12\x01", false},
      {Scene::sign,    "x{F5}{Tab}{Esc}", true},
      {Scene::answers, "aAvV@{Esc}{Tab}{Enter}{F1}{F5}{PgUp}\x12 ", true},
      {Scene::missed,  "yY{F5}", true},
      {Scene::right,   "yY{F5}", true},
      {Scene::result,  "yYnN{F2}", true},
      {Scene::result,  "x{Esc}{Tab}{Enter}{F5}", false},
      {Scene::slide,   "{Esc}{F2}{C-F2}", true},
      {Scene::slide,   "xq {Tab}{Enter}{F5}{Down}", false},
  };
  // clang-format on
  Learner learner(host, trainer, [](std::int64_t start) -> std::optional<Round> {
    if (start == 0) return Round::whole_test;
    return start == 1 ? Round::whole_review : Round::stay;
  });
  learner.misses_per_test = 1;
  std::set<Scene> asked;
  const auto ask = [&] {
    const WaitHint& hint = host.hint();
    if (!asked.insert(hint.scene).second) return;
    EXPECT_FALSE(hint.acts_on("")) << name_of(hint.scene);
    for (const ActsOnCase& c : cases) {
      if (c.scene != hint.scene) continue;
      for (const KeyText& key : keys(c.keys)) {
        EXPECT_EQ(hint.acts_on(key), c.acts)
            << name_of(hint.scene) << ": " << ::kerbwise::testing::case_name(c.keys) << ", key "
            << ::testing::PrintToString(key);
      }
    }
  };
  trainer.set_step_observer(ask);
  learner.on_screen = [&](Waiting, std::int64_t) { ask(); };
  EXPECT_EQ(run(), std::nullopt);
  for (const ActsOnCase& c : cases) EXPECT_TRUE(asked.contains(c.scene)) << name_of(c.scene);
}

TEST_F(FlowTest, TwelveTypedAheadKeysAreDiscardedEscAmongThem) {
  type_keys(host, "tAnn{Enter}");
  // Typed while the first sign is shown: twelve are thrown away, the thirteenth is the answer.
  for (const KeyText& k : keys("{Esc}abcdefghijk")) host.press(k, Timing::when_waiting());
  host.press("@", Timing::when_waiting());
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.restarts(), 0);
  EXPECT_EQ(trainer.state().miss_count, 1);
  EXPECT_EQ(visible_rows()[0], "          A) SCHOOL ZONE");  // the second question waits
}

TEST_F(FlowTest, EscAtTheAnswerWaitRestarts) {
  type_keys(host, "tAnn{Enter}{Esc}");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.restarts(), 1);
  EXPECT_EQ(first_rows(visible_rows(), 9), kTitleRows);
  EXPECT_EQ(trainer.state().player_name, "");
}

TEST_F(FlowTest, KeysTypedDuringTheLastVerdictReachTryAgain) {
  Learner learner(host, trainer, one_test_then_stay);
  learner.after_last_answer = "x{Esc}y";
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.restarts(), 1);
  EXPECT_EQ(first_rows(visible_rows(), 9), kTitleRows);
}

std::string name_of(int length) {
  std::string name;
  for (int i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
  return name;
}

struct NameCase {
  int length;
  bool right;
  std::vector<std::string> rows;  // rows 1 onwards of the verdict
  std::string name = name_of(length);
};
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << "a name of " << c.length << (c.right ? ", answered right" : ", missed");
}

// Names with letters of the upper half of the 8-bit set take one cell per letter, like any
// other: ë is code 137, é 130, ç 135, ü 129.
const std::string kZoe = "Zo\x89";
const std::string kAccented27 =
    "Fran\x87oiseJos\x82J\x81rgenZo\x89Ren\x82"
    "e";

class LongNameTest : public FlowTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LongNameTest, NameIsAnItemOfItsOwn) {
  Learner learner(host, trainer, one_test_then_stay);
  learner.name = GetParam().name;
  learner.misses_per_test = GetParam().right ? 0 : 1;
  bool checked = false;
  learner.on_screen = [&](Waiting screen, std::int64_t) {
    const State& state = trainer.state();
    if (screen != Waiting::answers || checked || state.right_count + state.miss_count == 0) {
      return;
    }
    checked = true;
    const Frame* verdict = nullptr;
    for (const Frame& frame : host.frames()) {
      const std::string row = text_rows(frame)[1];
      if (row.starts_with(" GOT IT RIGHT") || row.starts_with("MISSED THAT ONE")) verdict = &frame;
    }
    ASSERT_NE(verdict, nullptr);
    const auto rows = text_rows(*verdict);
    EXPECT_EQ(first_rows(rows, GetParam().rows.size()), GetParam().rows);
  };
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_TRUE(checked);
  const auto result = visible_rows();
  if (GetParam().length == 0) {
    EXPECT_EQ(result[2], "Try Again? (Y/N)");
  } else if (GetParam().length > 23) {
    EXPECT_EQ(result[2], "Try Again? (Y/N)");
    EXPECT_EQ(result[3], GetParam().name.substr(0, 40));
  } else {
    EXPECT_EQ(result[2], "Try Again? (Y/N) " + GetParam().name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongNameTest,
    ::testing::Values(NameCase{26, true, {"", " GOT IT RIGHT " + name_of(26)}},
                      NameCase{27, true, {"", " GOT IT RIGHT", name_of(27)}},
                      NameCase{24, false, {"", "MISSED THAT ONE " + name_of(24)}},
                      NameCase{25, false, {"", "MISSED THAT ONE", name_of(25), ""}},
                      NameCase{23, true, {"", " GOT IT RIGHT " + name_of(23)}},
                      NameCase{0, true, {"", " GOT IT RIGHT"}},
                      NameCase{0, false, {"", "MISSED THAT ONE", ""}},
                      NameCase{3, true, {"", " GOT IT RIGHT " + kZoe}, kZoe},
                      NameCase{3, false, {"", "MISSED THAT ONE " + kZoe}, kZoe},
                      NameCase{27, true, {"", " GOT IT RIGHT", kAccented27}, kAccented27}),
    [](const auto& param_info) {
      const NameCase& c = param_info.param;
      return std::string(c.name == name_of(c.length) ? "length" : "accented") +
             std::to_string(c.length) + (c.right ? "_right" : "_missed");
    });

TEST_F(FlowTest, ReviewShowsEverySignWithItsNameThenStartsAgain) {
  host.press("r", Timing::at_ms(1000));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.restarts(), 1);
  std::vector<std::string> captions;
  for (const Frame& frame : host.frames()) {
    const auto rows = text_rows(frame);
    if (!rows[22].empty()) {
      EXPECT_EQ(rows[22].substr(0, 9), std::string(9, ' '));
      EXPECT_EQ(frame.time, 1s + std::chrono::seconds(2 * captions.size() + 1));
      captions.push_back(rows[22].substr(9));
    }
  }
  std::vector<std::string> names;
  for (const SignEntry& sign : kSignCatalogue) names.emplace_back(sign.name);
  EXPECT_EQ(captions, names);
  // Back at the title after a slide of two seconds for each sign, with its one-second banner.
  EXPECT_EQ(host.now(), 1s + 2s * kSignCount + 1s);
  EXPECT_EQ(first_rows(visible_rows(), 9), kTitleRows);
}

// The host is handed only what the user sees: the picture the program waits on. The blank page
// between two slides, overwritten a moment later, never reaches it.
TEST_F(FlowTest, EachWaitIsPresentedOnceAndNoPictureIsOverwrittenUnseen) {
  Learner learner(host, trainer, [](std::int64_t start) {
    constexpr Round kRounds[] = {Round::whole_review, Round::whole_test, Round::stay};
    return std::optional(kRounds[std::min<std::int64_t>(start, 2)]);
  });
  learner.misses_per_test = 2;
  EXPECT_EQ(run(), std::nullopt);
  const auto& frames = host.frames();
  ASSERT_FALSE(frames.empty());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_FALSE(all_black(frames[i].pixels)) << "frame " << i << " at " << frames[i].time.count();
  }
  // Each wait is told how many frames came before it: never more than one since the last.
  std::size_t before = 0;
  for (const HintedWait& wait : host.hinted_waits()) {
    EXPECT_LE(wait.frames, before + 1)
        << "more than one frame before the wait at " << wait.time.count() << " us";
    before = wait.frames;
  }
  EXPECT_EQ(before, frames.size());
  // From the title at 1 s to the end of the review: the title, then each slide's sign and its
  // caption.
  const auto review_frames = std::count_if(frames.begin(), frames.end(), [](const Frame& frame) {
    return frame.time >= 1s && frame.time < 1s + 2s * kSignCount;
  });
  EXPECT_EQ(review_frames, 1 + 2 * kSignCount);
}

struct ReviewEscCase {
  const char* keys;
  int slides_shown;
};
void PrintTo(const ReviewEscCase& c, std::ostream* out) {
  *out << c.keys << " during the first slide";
}

class ReviewEscTest : public FlowTest, public ::testing::WithParamInterface<ReviewEscCase> {};

TEST_P(ReviewEscTest, EscIsActedOnAtTheEndOfItsSlide) {
  host.press("r", Timing::at_ms(1000));
  for (const KeyText& k : keys(GetParam().keys)) host.press(k, Timing::at_ms(1500));
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(trainer.restarts(), 1);
  // The restart comes when the last slide's name has been shown for its full second.
  const HostTime restart_at = 1s + std::chrono::seconds(2 * GetParam().slides_shown);
  const auto frames = frames_at(restart_at);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(text_rows(*frames.back())[0], "   KERBWISE");
  EXPECT_EQ(host.now(), restart_at + 1s);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReviewEscTest,
                         ::testing::Values(ReviewEscCase{"{Esc}", 1}, ReviewEscCase{"ab{Esc}", 3},
                                           ReviewEscCase{"{F1}{Esc}", 2}),
                         [](const auto& param_info) {
                           return ::kerbwise::testing::case_name(param_info.param.keys);
                         });

TEST_F(FlowTest, F2DuringTheBannerQuitsWhenThePauseEnds) {
  host.press(extended_key(scan::f2), Timing::at_ms(300));
  EXPECT_EQ(quit_fault(run()), "");
  EXPECT_EQ(host.now(), 1s);
  EXPECT_EQ(host.last_frame().time, 1s);
}

// Through a refused line, and in the accepted one, where it types nothing.
TEST_F(FlowTest, F2AtTheNamePromptQuitsOnceTheLineIsAccepted) {
  type_keys(host, "tBo{F2}b,c{Enter}B{F2}ob{Enter}");
  EXPECT_EQ(quit_fault(run()), "");
  EXPECT_EQ(trainer.state().player_name, "Bob");
  EXPECT_TRUE(host.script_done());
}

TEST_F(FlowTest, F2DuringAPictureAbandonsItHalfDrawn) {
  host.press("r");
  // At the step boundary before the third drawing step of sign 1.
  press_at_step(
      trainer, host, [this] { return drawing_out_of_sight(trainer.screen()); }, 3,
      extended_key(scan::f2));
  EXPECT_EQ(quit_fault(run()), "");
  const Page& drawn = trainer.screen().page(1);
  HeadlessHost other;
  Screen screen(other);
  screen.set_graphics_mode();
  draw_sign(screen, 1);
  EXPECT_NE(drawn, Page{});
  EXPECT_NE(drawn, screen.page(0));
  for (const Frame& frame : host.frames())
    EXPECT_FALSE(frame.width == 320 && frame.pixels[100 * 320 + 116] != 0);
}

// A learner who never stops, at a wait that takes time and at one that takes none, fails the
// test with the reason, within seconds, instead of running on until the memory is gone.
TEST_F(FlowTest, AScriptThatNeverEndsFailsWithItsReason) {
  for (const bool timed : {false, true}) {
    HeadlessHost endless;
    Trainer runaway(endless);
    endless.on_idle([&] {
      endless.press(timed ? "t" : "x");
      if (timed) endless.press(std::string(1, key::esc), Timing::when_idle());
    });
    EXPECT_THROW(::kerbwise::testing::run(runaway, endless), RunawayScript) << timed;
  }
}

// Long runs: make test runs them, make check leaves them out.
using FlowSoak = FlowTest;

TEST_F(FlowSoak, ThousandsOfRestartsLeaveNothingBehind) {
  host.keep_frames(false);
  host.set_time_limit(std::chrono::hours(24 * 30));
  // Each start in turn: a review stopped at once, a test stopped at its first question, a
  // whole test; the quit after 10,000 restarts.
  constexpr Round kRounds[] = {Round::review_stopped, Round::test_stopped, Round::whole_test};
  Learner learner(host, trainer, [&](std::int64_t start) {
    return start < 10'000 ? std::optional(kRounds[start % 3]) : std::nullopt;
  });
  learner.name = "";
  std::optional<State> first_start;
  std::optional<const void*> stack_at_menu;
  std::size_t heap_at_100 = 0;
  learner.on_screen = [&](Waiting screen, std::int64_t start) {
    if (screen != Waiting::menu) return;
    if (!first_start) first_start = trainer.state();
    EXPECT_EQ(trainer.state(), *first_start) << "start " << start;
    const void* frame = __builtin_frame_address(0);
    if (!stack_at_menu) stack_at_menu = frame;
    EXPECT_EQ(frame, *stack_at_menu) << "start " << start;
    if (start == 100) heap_at_100 = mallinfo2().uordblks;
    if (start == 10'000) {
      EXPECT_LE(mallinfo2().uordblks, heap_at_100 + 4096);
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(trainer.restarts(), 10'000);
}

}  // namespace
}  // namespace kerbwise
