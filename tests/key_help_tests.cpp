// The texts that teach the trainer's keys, held to the trainer: `kerbwise --help`, the manual
// page, the desktop metadata and the web page's help each name every key that a wait of the
// trainer acts on, as the trainer's own hints list them, and the first three give the number
// of signs the trainer has; the manual tells of every option of the help. A key added to a wait, or
// a sign to the catalogue, fails here until the texts say so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/trainer.h"
#include "command_line/help.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"
#include "signs/signs.h"
#include "tests/support/learner.h"

namespace kerbwise {
namespace {

using testing::Learner;
using testing::Round;

// A host that is the headless one, and notes each key of every wait's hint on the way.
class HintNoting final : public Host {
 public:
  explicit HintNoting(HeadlessHost& host) : host_(host) {}

  void present(const Image& image) override { host_.present(image); }
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline) override {
    return host_.wait_for_input(deadline);
  }
  HostTime now() const override { return host_.now(); }
  double seconds_since_midnight() const override { return host_.seconds_since_midnight(); }
  void beep() override { host_.beep(); }
  void hint_wait(const WaitHint& hint) override {
    kinds.insert(hint.kind);
    if (hint.kind == WaitHint::Kind::line) keys.insert(std::string(1, key::enter));
    for (const WaitHint::Choice& choice : hint.choices) keys.insert(std::string(choice.key));
    host_.hint_wait(hint);
  }

  std::set<std::string> keys;
  std::set<WaitHint::Kind> kinds;

 private:
  HeadlessHost& host_;
};

// Each key a wait of the trainer acts on, as the texts name it ("T", "Esc", "Enter"), the
// answer letters together as "A to V", and F2, which every screen acts on.
std::set<std::string> keys_the_waits_act_on() {
  HeadlessHost host;
  HintNoting noting(host);
  Trainer trainer(noting);
  // A whole test with a miss, Y; a review stopped; a test stopped at its first question; Q.
  Learner learner(host, trainer, [](std::int64_t start) -> std::optional<Round> {
    constexpr Round kRounds[] = {Round::whole_test, Round::review_stopped, Round::test_stopped};
    if (start < static_cast<std::int64_t>(std::size(kRounds))) return kRounds[start];
    return std::nullopt;
  });
  learner.misses_per_test = 1;
  try {
    trainer.run();
  } catch (const ScriptExhausted&) {
    ADD_FAILURE() << "the run did not end by Q";
  }
  // Every kind of wait but none was met.
  EXPECT_EQ(noting.kinds.size(), 6u);
  std::set<std::string> names{"F2"};
  std::set<char> letters;
  for (const std::string& key : noting.keys) {
    if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
      letters.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    } else if (key == std::string(1, key::esc)) {
      names.insert("Esc");
    } else if (key == std::string(1, key::enter)) {
      names.insert("Enter");
    } else {
      names.insert(key);
    }
  }
  const char last = answer_letter(kSignCount);
  bool every_answer = true;
  for (char letter = 'A'; letter <= last; ++letter) every_answer &= letters.contains(letter);
  if (every_answer) {
    std::erase_if(letters, [&](char letter) { return letter <= last; });
    names.insert(std::string("A to ") + last);
  }
  for (const char letter : letters) names.insert(std::string(1, letter));
  return names;
}

std::string file_text(const std::string& path) {
  std::ifstream stream(std::string(KERBWISE_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(stream) << path;
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Whether `text` names `key` as a key: as a word of its own ("T", "Esc"), Enter not only as
// part of Alt+Enter, a range as "A to V" (or "A" " to " "V" in the manual's markup), which a
// text that `letter_will_do` may also call "the letter".
bool names_key(const std::string& text, const std::string& key, bool letter_will_do) {
  const std::string apart = "(^|[^A-Za-z0-9+])";
  const std::string end = "($|[^A-Za-z0-9])";
  std::string pattern = apart + key + end;
  if (key.size() == 6 && key.substr(1, 4) == " to ") {
    pattern =
        apart + key.substr(0, 1) + "[^A-Za-z0-9]{0,3}to[^A-Za-z0-9]{0,3}" + key.substr(5) + end;
    if (letter_will_do) pattern += "|\\bletter\\b";
  }
  return std::regex_search(text, std::regex(pattern));
}

// The numbers that stand before "signs" or "road signs" in `text`.
std::set<int> sign_counts(const std::string& text) {
  std::set<int> counts;
  const std::regex count("\\b([0-9]+) (common |road )*signs\\b");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), count);
       match != std::sregex_iterator(); ++match) {
    counts.insert(std::stoi((*match)[1]));
  }
  return counts;
}

struct Teaching {
  std::string name;
  std::string text;
  bool gives_the_count;  // the page gives no count of the trainer's, so it cannot drift
};

std::vector<Teaching> texts_that_teach_the_keys() {
  return {
      {"kerbwise --help", help_text(true), true},
      {"packaging/kerbwise.6.in", file_text("packaging/kerbwise.6.in"), true},
      {"the metadata", file_text("packaging/org.kerbwise.Kerbwise.metainfo.xml.in"), true},
      {"web/index.html", file_text("web/index.html"), false},
  };
}

TEST(KeyHelp, EveryTextNamesEveryKeyTheTrainersWaitsActOn) {
  const std::set<std::string> keys = keys_the_waits_act_on();
  for (const Teaching& teaching : texts_that_teach_the_keys()) {
    for (const std::string& key : keys) {
      EXPECT_TRUE(names_key(teaching.text, key, !teaching.gives_the_count))
          << teaching.name << " does not name the key " << key;
    }
  }
}

TEST(KeyHelp, EveryTextThatCountsTheSignsGivesTheTrainersCount) {
  for (const Teaching& teaching : texts_that_teach_the_keys()) {
    if (!teaching.gives_the_count) continue;
    EXPECT_EQ(sign_counts(teaching.text), std::set<int>{kSignCount}) << teaching.name;
  }
}

TEST(KeyHelp, TheManualTellsOfEveryOptionOfTheHelp) {
  std::string manual = file_text("packaging/kerbwise.6.in");
  std::erase(manual, '\\');
  const std::string help = help_text(true);
  const std::regex option("--[a-z-]+");
  std::set<std::string> options;
  for (auto match = std::sregex_iterator(help.begin(), help.end(), option);
       match != std::sregex_iterator(); ++match) {
    options.insert(match->str());
  }
  EXPECT_GT(options.size(), 5u);
  for (const std::string& name : options) {
    EXPECT_TRUE(std::regex_search(manual, std::regex("\\.B[IR]? " + name + "\\b")))
        << "the manual has no entry for " << name;
  }
}

}  // namespace
}  // namespace kerbwise
