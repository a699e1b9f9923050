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
#include <set>
#include <sstream>
#include <string>
#include <string_view>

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

// Each key a wait of the trainer acts on, as the texts name it ("T", "Esc", "Enter"), the
// answer letters together as "A to V", and F2, which every screen acts on.
std::set<std::string> keys_the_waits_act_on() {
  HeadlessHost host;
  Trainer trainer(host);
  // A whole test with a miss, Y; a review stopped; a test stopped at its first question; Q.
  Learner learner(host, trainer, [](std::int64_t start) -> std::optional<Round> {
    constexpr Round kRounds[] = {Round::whole_test, Round::review_stopped, Round::test_stopped};
    if (start < static_cast<std::int64_t>(std::size(kRounds))) return kRounds[start];
    return std::nullopt;
  });
  learner.misses_per_test = 1;
  try {
    run_to_end(trainer, host);
  } catch (const ScriptExhausted&) {
    ADD_FAILURE() << "the run did not end by Q";
  }
  std::set<WaitHint::Kind> kinds;
  std::set<std::string> keys;
  for (const HintedWait& wait : host.hinted_waits()) {
    kinds.insert(wait.kind);
    if (wait.kind == WaitHint::Kind::line) keys.insert(std::string(1, key::enter));
    for (const HintedChoice& choice : wait.choices) keys.insert(choice.key);
  }
  // Every kind of wait but none was met.
  EXPECT_EQ(kinds.size(), 6u);
  std::set<std::string> names{"F2"};
  std::set<char> letters;
  for (const std::string& key : keys) {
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

bool is_word_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The words of `text`, each with where it begins and ends.
struct Word {
  std::string_view text;
  std::size_t begin = 0, end = 0;
};

std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> words;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_word_character(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_word_character(text[end])) ++end;
    words.push_back({text.substr(at, end - at), at, end});
    at = end;
  }
  return words;
}

// Whether `text` names `key` as a key: as a word of its own ("T", "Esc"), Enter not only as
// part of Alt+Enter, a range as "A to V" (or "A" " to " "V" in the manual's markup), which a
// text that `letter_will_do` may also call "the letter".
bool names_key(const std::string& text, const std::string& key, bool letter_will_do) {
  const std::vector<Word> words = words_of(text);
  const bool range = key.size() == 6 && key.substr(1, 4) == " to ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& word = words[i];
    if (range && letter_will_do && word.text == "letter") return true;
    if (!range && word.text == key && (word.begin == 0 || text[word.begin - 1] != '+')) return true;
    // At most a few marks between the words: "A to V", "A " to " V".
    const auto close = [&](std::size_t next) {
      return words[next].begin - words[next - 1].end <= 3;
    };
    if (range && i + 2 < words.size() && word.text == key.substr(0, 1) &&
        words[i + 1].text == "to" && words[i + 2].text == key.substr(5) && close(i + 1) &&
        close(i + 2)) {
      return true;
    }
  }
  return false;
}

// The numbers that stand before "signs" or "road signs" in `text`.
std::set<int> sign_counts(const std::string& text) {
  const std::vector<Word> words = words_of(text);
  std::set<int> counts;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].text != "signs") continue;
    std::size_t before = i;
    while (before > 0 && (words[before - 1].text == "road" || words[before - 1].text == "common")) {
      --before;
    }
    if (before == 0) continue;
    const std::string_view number = words[before - 1].text;
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      counts.insert(std::stoi(std::string(number)));
    }
  }
  return counts;
}

// The option "--name" that begins at `at` in `text`, or "" if none does.
std::string option_at(const std::string& text, std::size_t at) {
  if (text.compare(at, 2, "--") != 0) return "";
  std::size_t end = at + 2;
  while (end < text.size() &&
         (std::islower(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
    ++end;
  }
  return end > at + 2 ? text.substr(at, end - at) : "";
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
  std::set<std::string> options;
  for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    if (const std::string option = option_at(help, at); !option.empty()) options.insert(option);
  }
  EXPECT_GT(options.size(), 5u);
  // An entry begins with the option in bold: ".B --help", ".BI --scale " N".
  std::set<std::string> entries;
  for (const std::string line : {"\n.B ", "\n.BI ", "\n.BR "}) {
    for (std::size_t at = manual.find(line); at != std::string::npos;
         at = manual.find(line, at + 1)) {
      entries.insert(option_at(manual, at + line.size()));
    }
  }
  for (const std::string& name : options) {
    EXPECT_TRUE(entries.contains(name)) << "the manual has no entry for " << name;
  }
}

}  // namespace
}  // namespace kerbwise
