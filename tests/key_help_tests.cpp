// The texts that teach the trainer's keys, held to the trainer's wait tables by meaning, key by
// key: `kerbwise --help`, the manual page, the desktop metadata, the web page's help, the web
// zip's README.txt and the README each say, for every key a wait takes, what it does there, in
// one statement (a sentence, a list item, a manual entry) that names the wait; where a
// statement names several keys of a wait, it names what they do in the same order. So a key's
// line deleted, or reworded to say another key's deed, fails here, as does a key added to a
// wait until the texts teach it. The count of signs and the last answer letter are never
// written out: the build fills them in from the catalogue, or the text does without them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/trainer.h"
#include "app/wait_tables.h"
#include "command_line/help.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"
#include "signs/signs.h"
#include "tests/support/learner.h"

namespace kerbwise {
namespace {

using testing::Learner;
using testing::Round;
using Act = WaitRow::Act;
using Kind = WaitHint::Kind;

std::string source_file(const std::string& path) {
  std::ifstream stream(std::string(KERBWISE_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(stream) << path;
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A file the build fills in with the catalogue's facts, filled in as the build does.
std::string filled_in(const std::string& path) {
  std::string text = source_file(path);
  text = replaced(text, "@KERBWISE_SIGN_COUNT@", std::to_string(KERBWISE_BUILD_SIGN_COUNT));
  text = replaced(text, "@KERBWISE_LAST_SIGN_LETTER@", KERBWISE_BUILD_LAST_SIGN_LETTER);
  return replaced(text, "@KERBWISE_LAST_SIGN_FILE@", KERBWISE_BUILD_LAST_SIGN_FILE);
}

std::string between(const std::string& text, std::string_view begin, std::string_view end) {
  const std::size_t from = text.find(begin);
  EXPECT_NE(from, std::string::npos) << begin;
  if (from == std::string::npos) return "";
  const std::size_t to = text.find(end, from);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// How a text marks up its statements.
enum class Markup { plain, troff, html, markdown };

struct Teaching {
  std::string name;
  std::string text;
  Markup markup;
  // The manual, the metadata and --help give the count of signs and the answers' range; the
  // others say "the letter", so that nothing in them is written out.
  bool gives_the_count;
};

std::vector<Teaching> texts_that_teach_the_keys() {
  return {
      {"kerbwise --help", help_text(true), Markup::plain, true},
      {"packaging/kerbwise.6.in", filled_in("packaging/kerbwise.6.in"), Markup::troff, true},
      {"the metadata", filled_in("packaging/org.kerbwise.Kerbwise.metainfo.xml.in"), Markup::html,
       true},
      {"the page's help", between(source_file("web/index.html"), "id=\"help-text\"", "</section>"),
       Markup::html, false},
      {"web/README.txt", source_file("web/README.txt"), Markup::plain, false},
      {"README.md", between(source_file("README.md"), "## Using it", "### The window"),
       Markup::markdown, false},
  };
}

// `text` as plain words, with a blank line wherever its markup ends a statement: a manual
// entry or paragraph, a list item or paragraph of the page, a bullet of the README.
std::string plain_text(const Teaching& teaching) {
  std::string out;
  std::istringstream lines(teaching.text);
  std::string line;
  switch (teaching.markup) {
    case Markup::plain:
      return teaching.text;
    case Markup::troff:
      while (std::getline(lines, line)) {
        if (line.starts_with(".")) {
          const std::size_t space = line.find(' ');
          const std::string macro = line.substr(1, space == std::string::npos ? space : space - 1);
          if (space == std::string::npos || macro == "TP" || macro == "PP" || macro == "SH") {
            out += "\n\n";
            continue;
          }
          line = line.substr(space + 1);
        }
        line = replaced(replaced(line, "\\-", "-"), "\\(mu", "x");
        std::erase(line, '"');
        std::erase(line, '\\');
        out += line + "\n";
      }
      return out;
    case Markup::html: {
      const std::string separated =
          std::regex_replace(teaching.text, std::regex("</?(li|p|ul|h2)[^>]*>"), "\n\n");
      return std::regex_replace(separated, std::regex("<[^>]*>"), "");
    }
    case Markup::markdown:
      while (std::getline(lines, line)) {
        if (line.starts_with("- ")) out += "\n";
        out += line + "\n";
      }
      std::erase(out, '*');
      std::erase(out, '`');
      return out;
  }
  return out;
}

// The statements of a text: its sentences, none running past the end of a statement.
std::vector<std::string> statements_of(const Teaching& teaching) {
  std::vector<std::string> statements;
  const std::string text = plain_text(teaching);
  std::string statement;
  const auto end = [&] {
    if (statement.find_first_not_of(" \n") != std::string::npos) statements.push_back(statement);
    statement.clear();
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const bool blank_line = c == '\n' && at + 1 < text.size() && text[at + 1] == '\n';
    if (blank_line) {
      end();
      continue;
    }
    statement += c == '\n' ? ' ' : c;
    const bool sentence_ends = (c == '.' || c == '?' || c == '!') &&
                               (at + 1 == text.size() || std::isspace(text[at + 1]) != 0);
    if (sentence_ends) end();
  }
  end();
  return statements;
}

bool is_word_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

struct Word {
  std::string text;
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
    words.push_back({std::string(text.substr(at, end - at)), at, end});
    at = end;
  }
  return words;
}

// What a text calls a key of the trainer's: "T", "Esc", "Enter"; the answers as "A to V".
std::string key_name(std::string_view key_text) {
  if (key_text == std::string_view(&key::esc, 1)) return "Esc";
  if (key_text == std::string_view(&key::enter, 1)) return "Enter";
  return std::string(key_text);
}

const std::string kAnswerRange = std::string("A to ") + answer_letter(kSignCount);

// The words that say what taking a row does.
std::set<std::string> words_for(Act act) {
  switch (act) {
    case Act::take_test:
      return {"test"};
    case Act::take_review:
      return {"review"};
    case Act::quit:
      return {"quit", "quits", "end", "ends"};
    case Act::restart:
      return {"again", "stop", "stops", "back"};
    case Act::answer:
      return {"answer", "answers", "letter"};
  }
  return {};
}

// One key of one wait, and what the texts must say of it.
struct KeyFact {
  std::string wait;  // for the messages
  std::string key;   // as the texts name it
  std::set<std::string> deed;
  std::set<std::string> wait_words;  // a statement of it names the wait by one of these
};

struct WaitFacts {
  Kind kind;
  std::vector<KeyFact> keys;
};

std::vector<KeyFact> facts_of(std::string_view wait, std::span<const WaitRow> rows,
                              const std::set<std::string>& wait_words) {
  std::vector<KeyFact> facts;
  for (const WaitRow& row : rows) {
    facts.push_back({std::string(wait), key_name(row.choice.key), words_for(row.act), wait_words});
  }
  return facts;
}

// The facts of every wait, from the wait tables and the catalogue; F2, which the trap takes at
// every wait, as a wait of its own.
std::vector<WaitFacts> facts_of_the_waits() {
  using namespace wait_tables;
  std::vector<KeyFact> answers = {{"the answer list", kAnswerRange, words_for(Act::answer), {}}};
  for (const KeyFact& esc : facts_of("the answer list", std::span(&kEscRow, 1), {"test"})) {
    answers.push_back(esc);
  }
  return {
      {Kind::menu, facts_of("the menu", kMenuRows, {"menu", "title"})},
      {Kind::line, {{"the name prompt", "Enter", {"name"}, {}}}},
      {Kind::answers, answers},
      {Kind::review, facts_of("a review", kReviewRows, {"review"})},
      {Kind::try_again, facts_of("Try Again", kTryAgainRows, {"after"})},
      {Kind::none, {{"every screen", "F2", {"quit", "quits", "end", "ends"}, {"any"}}}},
  };
}

// Where `key` is first named in `words` as a key: as a word of its own, Enter not as part of
// Alt+Enter; a range as its three words.
std::optional<std::size_t> where_named(const std::string& statement, const std::vector<Word>& words,
                                       const std::string& key, bool letter_will_do) {
  const bool range = key == kAnswerRange;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& word = words[i];
    if (range) {
      if (letter_will_do && word.text == "letter") return word.begin;
      if (i + 2 < words.size() && word.text == "A" && words[i + 1].text == "to" &&
          words[i + 2].text == key.substr(5) && words[i + 2].begin - word.end <= 8) {
        return word.begin;
      }
    } else if (word.text == key && (word.begin == 0 || statement[word.begin - 1] != '+')) {
      return word.begin;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> where_said(const std::vector<Word>& words,
                                      const std::set<std::string>& deed) {
  for (const Word& word : words) {
    std::string lower = word.text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (deed.contains(lower)) return word.begin;
  }
  return std::nullopt;
}

bool names_the_wait(const std::vector<Word>& words, const std::set<std::string>& wait_words) {
  if (wait_words.empty()) return true;
  return std::any_of(words.begin(), words.end(), [&](const Word& word) {
    std::string lower = word.text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return wait_words.contains(lower);
  });
}

// Whether `statement` teaches `fact`: it names the wait, the key and its deed, and any other
// keys of the wait it names come in the order of their deeds.
bool teaches(const std::string& statement, const WaitFacts& wait, const KeyFact& fact,
             bool letter_will_do) {
  const std::vector<Word> words = words_of(statement);
  if (!names_the_wait(words, fact.wait_words)) return false;
  if (!where_named(statement, words, fact.key, letter_will_do)) return false;
  if (!where_said(words, fact.deed)) return false;
  std::vector<std::pair<std::size_t, std::size_t>> named;  // where a key is named, where said
  for (const KeyFact& other : wait.keys) {
    const auto key_at = where_named(statement, words, other.key, letter_will_do);
    const auto deed_at = where_said(words, other.deed);
    if (key_at && deed_at) named.emplace_back(*key_at, *deed_at);
  }
  std::sort(named.begin(), named.end());
  return std::is_sorted(named.begin(), named.end(),
                        [](const auto& a, const auto& b) { return a.second < b.second; });
}

TEST(KeyHelp, EveryTextSaysWhatEveryKeyOfEveryWaitDoes) {
  const std::vector<WaitFacts> waits = facts_of_the_waits();
  for (const Teaching& teaching : texts_that_teach_the_keys()) {
    const std::vector<std::string> statements = statements_of(teaching);
    for (const WaitFacts& wait : waits) {
      for (const KeyFact& fact : wait.keys) {
        const bool taught = std::any_of(statements.begin(), statements.end(), [&](auto& said) {
          return teaches(said, wait, fact, !teaching.gives_the_count);
        });
        EXPECT_TRUE(taught) << teaching.name << " does not say what " << fact.key << " does at "
                            << fact.wait;
      }
    }
  }
}

// A fixture of statements, right and wrong, for the rules the texts are read by.
TEST(KeyHelp, AStatementTeachesAKeyOnlyBesideItsOwnDeedAtItsOwnWait) {
  const std::vector<WaitFacts> waits = facts_of_the_waits();
  const auto teaches_key = [&](const std::string& statement, Kind kind, const std::string& key) {
    for (const WaitFacts& wait : waits) {
      if (wait.kind != kind) continue;
      for (const KeyFact& fact : wait.keys) {
        if (fact.key == key) return teaches(statement, wait, fact, false);
      }
    }
    ADD_FAILURE() << "no key " << key;
    return false;
  };
  struct Case {
    std::string statement;
    Kind kind;
    std::string key;
    bool taught;
  };
  const Case cases[] = {
      {"T test, R review, Q quit at the menu.", Kind::menu, "R", true},
      {"T, R, Q At the title screen: start a test, start a review, or quit.", Kind::menu, "Q",
       true},
      {"T review, R test, Q quit at the menu.", Kind::menu, "T", false},
      {"T test, R review, Q quit.", Kind::menu, "T", false},
      {"After a test, Y tries again and N quits.", Kind::try_again, "N", true},
      {"After a test, Y quits and N tries again.", Kind::try_again, "Y", false},
      {"Esc quits a review at the end of a slide.", Kind::review, "Esc", false},
      {"It switches with Alt+Enter: the name is done.", Kind::line, "Enter", false},
      {"Then the letter " + kAnswerRange + " of each sign shown.", Kind::answers, kAnswerRange,
       true},
      {"Then the letter of each sign shown.", Kind::answers, kAnswerRange, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(teaches_key(c.statement, c.kind, c.key), c.taught) << c.statement;
  }
}

// The texts teach the keys the trainer's waits offer: each key a wait of a run hints at is a
// row of that wait's table, so the tables the texts are held to are the trainer's own.
TEST(KeyHelp, EveryKeyTheWaitsOfARunOfferIsARowOfTheirTables) {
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
  std::map<Kind, std::set<std::string>> taught;
  for (const WaitFacts& wait : facts_of_the_waits()) {
    for (const KeyFact& fact : wait.keys) taught[wait.kind].insert(fact.key);
  }
  std::set<Kind> kinds;
  for (const HintedWait& wait : host.hinted_waits()) {
    kinds.insert(wait.kind);
    for (const HintedChoice& choice : wait.choices) {
      const bool letter = wait.kind == Kind::answers && choice.key.size() == 1 &&
                          std::isupper(static_cast<unsigned char>(choice.key[0])) != 0;
      const std::string key = letter ? kAnswerRange : key_name(choice.key);
      EXPECT_TRUE(taught[wait.kind].contains(key))
          << name_of(wait.kind) << " offers " << key << ", which no table row teaches";
    }
  }
  // Every kind of wait was met.
  EXPECT_EQ(kinds.size(), taught.size());
}

// The numbers that stand before "signs", "road signs", "common road signs" or "sign names".
std::set<int> sign_counts(const std::string& text) {
  const std::vector<Word> words = words_of(text);
  std::set<int> counts;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].text != "signs" &&
        !(words[i].text == "names" && i > 0 && words[i - 1].text == "sign")) {
      continue;
    }
    std::size_t before = i;
    while (before > 0 && (words[before - 1].text == "road" || words[before - 1].text == "common" ||
                          words[before - 1].text == "sign")) {
      --before;
    }
    if (before == 0) continue;
    const std::string& number = words[before - 1].text;
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      counts.insert(std::stoi(number));
    }
  }
  return counts;
}

TEST(KeyHelp, TheBuildFillsInTheCataloguesCountAndLastLetter) {
  EXPECT_EQ(KERBWISE_BUILD_SIGN_COUNT, kSignCount);
  EXPECT_EQ(std::string(KERBWISE_BUILD_LAST_SIGN_LETTER),
            std::string(1, answer_letter(kSignCount)));
  char file[16];
  std::snprintf(file, sizeof file, "sign%02d.png", kSignCount);
  EXPECT_EQ(std::string(KERBWISE_BUILD_LAST_SIGN_FILE), file);
}

// The texts that give the count give the catalogue's, as the build fills it in; none has it,
// or the last letter, written out.
TEST(KeyHelp, NoTextWritesTheCountOfSignsOrTheLastLetterOut) {
  struct Source {
    std::string path;
    bool filled_in;
  };
  const Source sources[] = {
      {"command_line/help.cpp", false},
      {"packaging/kerbwise.6.in", true},
      {"packaging/org.kerbwise.Kerbwise.metainfo.xml.in", true},
      {"packaging/org.kerbwise.Kerbwise.desktop.in", true},
      {"web/index.html", false},
      {"web/manifest.webmanifest", false},
      {"web/README.txt", false},
      {"README.md", false},
  };
  const std::regex written_range("A( \" | )to( \" | )[B-Z]\\b");
  for (const Source& source : sources) {
    const std::string text = source_file(source.path);
    EXPECT_EQ(sign_counts(text), std::set<int>{}) << source.path;
    EXPECT_FALSE(std::regex_search(text, written_range)) << source.path;
    if (source.filled_in) {
      EXPECT_EQ(sign_counts(filled_in(source.path)), std::set<int>{kSignCount}) << source.path;
    }
  }
  EXPECT_EQ(sign_counts(help_text(true)), std::set<int>{kSignCount});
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

TEST(KeyHelp, TheManualTellsOfEveryOptionOfTheHelp) {
  std::string manual = source_file("packaging/kerbwise.6.in");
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
