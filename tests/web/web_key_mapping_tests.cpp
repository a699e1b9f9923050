#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/web/key_mapping.h"
#include "platform/key_text.h"
#include "tests/support/learner.h"
#include "tests/support/trainer_run.h"

namespace kerbwise {
namespace {

using namespace browser_modifier;
constexpr std::uint8_t kNone = 0;
constexpr BrowserDefault kPrevent = BrowserDefault::prevent;
constexpr BrowserDefault kKeep = BrowserDefault::keep;

BrowserKeyMeaning ordinary(int code, BrowserDefault browser_default = kPrevent) {
  return {BrowserKeyMeaning::Kind::key, KeyText(1, static_cast<char>(code)), browser_default};
}
BrowserKeyMeaning extended(int scan_code, BrowserDefault browser_default = kPrevent) {
  return {BrowserKeyMeaning::Kind::key, extended_key(scan_code), browser_default};
}
// The name prompt: it acts on every key the trainer acts on anywhere but the answers, so the
// browser keeps only keys no prompt of the trainer edits with.
const WaitHint kNamePrompt{.kind = WaitHint::Kind::line};
const BrowserKeyMeaning kNotOurs{};
const BrowserKeyMeaning kDropped{BrowserKeyMeaning::Kind::dropped, {}, kPrevent};
const BrowserKeyMeaning kFullscreen{BrowserKeyMeaning::Kind::toggle_fullscreen, {}, kPrevent};

struct KeyCase {
  const char* label;
  BrowserKey press;
  BrowserKeyMeaning expected;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
  return out << c.label;
}

class BrowserKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowserKeyTest, GivesThePcKeyText) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(map_browser_key(c.press, kNamePrompt), c.expected) << c.label;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeysOfTheTrainer, BrowserKeyTest, ::testing::Values(
    KeyCase{"a letter types itself", {"t", "KeyT", kNone}, ordinary('t')},
    KeyCase{"a shifted letter", {"T", "KeyT", shift}, ordinary('T')},
    KeyCase{"the space bar types a blank, not a page scroll", {" ", "Space", kNone}, ordinary(' ')},
    KeyCase{"a digit", {"7", "Digit7", kNone}, ordinary('7')},
    KeyCase{"a keypad digit with Num Lock on", {"8", "Numpad8", kNone}, ordinary('8')},
    KeyCase{"an accented letter in the 8-bit set", {"\xC3\xA9", "Digit2", kNone}, ordinary(0x82)},
    KeyCase{"a letter the 8-bit set lacks", {"\xC3\xB8", "KeyO", alt_graph}, kDropped},
    KeyCase{"Enter", {"Enter", "Enter", kNone}, ordinary(13)},
    KeyCase{"keypad Enter", {"Enter", "NumpadEnter", kNone}, ordinary(13)},
    KeyCase{"Esc", {"Escape", "Escape", kNone}, ordinary(27)},
    KeyCase{"Backspace never navigates back", {"Backspace", "Backspace", kNone}, ordinary(8)},
    KeyCase{"Tab does not move the focus", {"Tab", "Tab", kNone}, ordinary(9)},
    KeyCase{"Home", {"Home", "Home", kNone}, extended(71)},
    KeyCase{"Up", {"ArrowUp", "ArrowUp", kNone}, extended(72)},
    KeyCase{"Left", {"ArrowLeft", "ArrowLeft", kNone}, extended(75)},
    KeyCase{"Right", {"ArrowRight", "ArrowRight", kNone}, extended(77)},
    KeyCase{"End", {"End", "End", kNone}, extended(79)},
    KeyCase{"Down", {"ArrowDown", "ArrowDown", kNone}, extended(80)},
    KeyCase{"Ins", {"Insert", "Insert", kNone}, extended(82)},
    KeyCase{"Del", {"Delete", "Delete", kNone}, extended(83)},
    KeyCase{"keypad 8 without Num Lock is Up", {"ArrowUp", "Numpad8", kNone}, extended(72)},
    KeyCase{"Shift leaves cursor keys alone", {"ArrowLeft", "ArrowLeft", shift}, extended(75)},
    KeyCase{"Ctrl+Left", {"ArrowLeft", "ArrowLeft", ctrl}, extended(115)},
    KeyCase{"Ctrl+Right", {"ArrowRight", "ArrowRight", ctrl}, extended(116)},
    KeyCase{"Ctrl+End", {"End", "End", ctrl}, extended(117)},
    KeyCase{"Ctrl+[ is Esc", {"[", "BracketLeft", ctrl}, ordinary(27)},
    KeyCase{"Alt+Enter switches full screen", {"Enter", "Enter", alt}, kFullscreen},
    KeyCase{"Alt+keypad Enter too", {"Enter", "NumpadEnter", alt | shift}, kFullscreen}));

// Keys the trainer never acts on still reach it as a PC would send them, and the browser keeps
// them: reload, its own full screen, tab switching, history, menus.
INSTANTIATE_TEST_SUITE_P(KeysTheBrowserKeeps, BrowserKeyTest, ::testing::Values(
    KeyCase{"F1", {"F1", "F1", kNone}, extended(59, kKeep)},
    KeyCase{"F5", {"F5", "F5", kNone}, extended(63, kKeep)},
    KeyCase{"F10", {"F10", "F10", kNone}, extended(68, kKeep)},
    KeyCase{"F11", {"F11", "F11", kNone}, extended(133, kKeep)},
    KeyCase{"F12", {"F12", "F12", kNone}, extended(134, kKeep)},
    KeyCase{"Shift+F1", {"F1", "F1", shift}, extended(84, kKeep)},
    KeyCase{"Ctrl+F1", {"F1", "F1", ctrl}, extended(94, kKeep)},
    KeyCase{"Alt+F10", {"F10", "F10", alt}, extended(113, kKeep)},
    KeyCase{"PgUp", {"PageUp", "PageUp", kNone}, extended(73, kKeep)},
    KeyCase{"PgDn", {"PageDown", "PageDown", kNone}, extended(81, kKeep)},
    KeyCase{"Ctrl+PgUp", {"PageUp", "PageUp", ctrl}, extended(132, kKeep)},
    KeyCase{"Ctrl+PgDn", {"PageDown", "PageDown", ctrl}, extended(118, kKeep)},
    KeyCase{"Ctrl+Home", {"Home", "Home", ctrl}, extended(119, kKeep)},
    KeyCase{"Shift+Tab", {"Tab", "Tab", shift}, extended(15, kKeep)},
    KeyCase{"Ctrl+Tab", {"Tab", "Tab", ctrl}, extended(148, kKeep)},
    KeyCase{"Alt+Left", {"ArrowLeft", "ArrowLeft", alt}, extended(155, kKeep)},
    KeyCase{"Ctrl+Enter", {"Enter", "Enter", ctrl}, ordinary(10, kKeep)},
    KeyCase{"Ctrl+Backspace", {"Backspace", "Backspace", ctrl}, ordinary(127, kKeep)},
    KeyCase{"Alt+Esc", {"Escape", "Escape", alt}, extended(1, kKeep)},
    KeyCase{"Ctrl+A", {"a", "KeyA", ctrl}, ordinary(1, kKeep)},
    KeyCase{"Ctrl+R", {"r", "KeyR", ctrl}, ordinary(18, kKeep)},
    KeyCase{"Ctrl+Shift+Z", {"Z", "KeyZ", ctrl | shift}, ordinary(26, kKeep)},
    KeyCase{"Alt+Q", {"q", "KeyQ", alt}, extended(16, kKeep)},
    KeyCase{"Alt+M", {"m", "KeyM", alt}, extended(50, kKeep)},
    // An AZERTY "a" sits where a US keyboard has "q": Alt+A is still the A of the layout.
    KeyCase{"Alt+A on AZERTY", {"a", "KeyQ", alt}, extended(30, kKeep)},
    // A Cyrillic layout has no Latin letter on the key: it counts by position.
    KeyCase{"Alt with a Cyrillic letter", {"\xD0\xB9", "KeyQ", alt}, extended(16, kKeep)},
    KeyCase{"Alt+1", {"1", "Digit1", alt}, extended(120, kKeep)},
    KeyCase{"Alt+0", {"0", "Digit0", alt}, extended(129, kKeep)},
    KeyCase{"Alt+=", {"=", "Equal", alt}, extended(131, kKeep)}));

// Keys that are no key of the trainer's at all: nothing is sent and the browser keeps them.
INSTANTIATE_TEST_SUITE_P(NotTheTrainers, BrowserKeyTest, ::testing::Values(
    KeyCase{"Shift alone", {"Shift", "ShiftLeft", shift}, kNotOurs},
    KeyCase{"Caps Lock alone", {"CapsLock", "CapsLock", kNone}, kNotOurs},
    KeyCase{"a dead key waits for its letter", {"Dead", "BracketLeft", kNone}, kNotOurs},
    KeyCase{"a phone keyboard's key comes as text instead", {"Unidentified", "", kNone}, kNotOurs},
    KeyCase{"an input method composing", {"Process", "KeyA", kNone}, kNotOurs},
    KeyCase{"Command+Q belongs to the system", {"q", "KeyQ", meta}, kNotOurs},
    KeyCase{"Command+Enter too", {"Enter", "Enter", meta}, kNotOurs},
    KeyCase{"Ctrl+1 has no PC code", {"1", "Digit1", ctrl}, kNotOurs},
    KeyCase{"Alt+comma has no PC code", {",", "Comma", alt}, kNotOurs},
    KeyCase{"AltGr types its character", {"@", "KeyQ", ctrl | alt | alt_graph}, ordinary('@')},
    KeyCase{"AltGr as right Alt alone", {"\xE2\x82\xAC", "KeyE", alt | alt_graph}, kDropped}));
// clang-format on

// F2 quits from any screen, so it must arrive as one of the trap's four keys whatever else is
// held, and the browser must never take it.
TEST(BrowserKeyF2, IsTheTrapsKeyInEveryModifierState) {
  for (int modifiers = 0; modifiers < 32; ++modifiers) {
    const auto held = static_cast<std::uint8_t>(modifiers);
    const BrowserKeyMeaning meaning = map_browser_key({"F2", "F2", held}, kNamePrompt);
    if ((held & meta) != 0) {
      EXPECT_EQ(meaning, kNotOurs) << "modifiers " << modifiers;
      continue;
    }
    ASSERT_EQ(meaning.kind, BrowserKeyMeaning::Kind::key) << "modifiers " << modifiers;
    EXPECT_TRUE(is_f2(meaning.key)) << "modifiers " << modifiers;
    EXPECT_EQ(meaning.browser_default, kPrevent) << "modifiers " << modifiers;
  }
  EXPECT_EQ(map_browser_key({"F2", "F2", shift}, kNamePrompt), extended(85));
  EXPECT_EQ(map_browser_key({"F2", "F2", ctrl}, kNamePrompt), extended(95));
  EXPECT_EQ(map_browser_key({"F2", "F2", alt | ctrl}, kNamePrompt), extended(105));
}

// Every key a wait offers, sent by its on-screen key under its browser name through the same
// door as the keyboard, reaches the trainer as the key text the wait takes, and the browser
// never acts on it. A key the trainer ignores at a wait stays the browser's there (Tab moves
// the focus at the menu), but not at the answers, where every key is an answer.
TEST(BrowserKeyOfAChoice, IsTheChoicesKeyAndTheTrainersAtItsWait) {
  HeadlessHost host;
  Trainer trainer(host);
  testing::Learner learner(host, trainer, [](std::int64_t start) -> std::optional<testing::Round> {
    if (start == 0) return testing::Round::whole_test;
    return start == 1 ? testing::Round::whole_review : testing::Round::stay;
  });
  int choices = 0;
  std::set<WaitHint::Kind> kinds;
  const auto check = [&] {
    const WaitHint& wait = host.hint();
    kinds.insert(wait.kind);
    const BrowserKeyMeaning tab = map_browser_key({"Tab", "Tab", kNone}, wait);
    const bool every_key = wait.kind == WaitHint::Kind::answers ||
                           wait.kind == WaitHint::Kind::none || wait.kind == WaitHint::Kind::line;
    EXPECT_EQ(tab.browser_default, every_key ? kPrevent : kKeep) << name_of(wait.scene);
    for (const WaitHint::Choice& choice : wait.choices) {
      ++choices;
      const std::string name = browser_key_name(choice.key);
      const BrowserKeyMeaning meaning = map_browser_key({name, "", kNone}, wait);
      EXPECT_EQ(meaning,
                (BrowserKeyMeaning{BrowserKeyMeaning::Kind::key, KeyText(choice.key), kPrevent}))
          << name_of(wait.scene) << ": " << choice.label << " as \"" << name << "\"";
    }
  };
  trainer.set_step_observer(check);
  learner.on_screen = [&](testing::Waiting, std::int64_t) { check(); };
  EXPECT_EQ(testing::run(trainer).exit_status, std::nullopt);
  EXPECT_GT(choices, 0);
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_EQ(browser_key_name("\x1b"), "Escape");
  EXPECT_EQ(browser_key_name(extended_key(scan::f2)), "F2");
  EXPECT_EQ(browser_key_name(extended_key(scan::alt_f2)), "");
}

TEST(BrowserText, TypesEachCharacterOfTheSetAndCountsTheRest) {
  const TypedText typed = map_browser_text("Zo\xC3\xAB \xE2\x82\xAC!");
  EXPECT_EQ(typed.keys, (std::vector<KeyText>{"Z", "o", "\x89", " ", "!"}));
  EXPECT_EQ(typed.dropped, 1);
}

TEST(BrowserText, DropsControlCharactersAndMalformedText) {
  const TypedText typed = map_browser_text("a\nb\xFF");
  EXPECT_EQ(typed.keys, (std::vector<KeyText>{"a", "b"}));
  EXPECT_EQ(typed.dropped, 2);
}

}  // namespace
}  // namespace kerbwise
