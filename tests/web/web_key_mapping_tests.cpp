#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/pc/pc_keys.h"
#include "hosts/web/key_mapping.h"
#include "platform/key_text.h"
#include "tests/support/learner.h"
#include "tests/support/pc_presses.h"
#include "tests/support/trainer_run.h"

namespace kerbwise {
namespace {

using namespace browser_modifier;
constexpr std::uint8_t kNone = 0;
constexpr BrowserDefault kPrevent = BrowserDefault::prevent;
constexpr BrowserDefault kKeep = BrowserDefault::keep;

// A character the page sends as its 8-bit code.
BrowserKeyMeaning ordinary(int code, BrowserDefault browser_default = kPrevent) {
  return {BrowserKeyMeaning::Kind::key, KeyText(1, static_cast<char>(code)), browser_default};
}
// What the page sends for a key is what the PC sends for the key the browser names: these
// tables show how the browser's key, code and modifiers name the PC's keys and shift states;
// what the PC sends for each is decided, and checked, once (pc_keys_tests).
BrowserKeyMeaning pc(PcKey key, ShiftState state = ShiftState::plain,
                     BrowserDefault browser_default = kPrevent) {
  return {BrowserKeyMeaning::Kind::key, pc_key_text(key, state), browser_default};
}
BrowserKeyMeaning pc_sends(const PcKeyPress& press, BrowserDefault browser_default) {
  return {BrowserKeyMeaning::Kind::key, testing::pc_sends(press), browser_default};
}
using testing::kAltHeld;
using testing::kCtrlHeld;
using testing::pc_letter;
using testing::pc_top_row;
constexpr ShiftState kPlain = ShiftState::plain;
constexpr ShiftState kShifted = ShiftState::shift;
constexpr ShiftState kCtrlState = ShiftState::ctrl;
constexpr ShiftState kAltState = ShiftState::alt;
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

TEST_P(BrowserKeyTest, IsThePcKeyItNames) {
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
    KeyCase{"Enter", {"Enter", "Enter", kNone}, pc(PcKey::enter)},
    KeyCase{"keypad Enter", {"Enter", "NumpadEnter", kNone}, pc(PcKey::enter)},
    KeyCase{"Esc", {"Escape", "Escape", kNone}, pc(PcKey::esc)},
    KeyCase{"Backspace never navigates back", {"Backspace", "Backspace", kNone}, pc(PcKey::backspace)},
    KeyCase{"Tab does not move the focus", {"Tab", "Tab", kNone}, pc(PcKey::tab)},
    KeyCase{"Home", {"Home", "Home", kNone}, pc(PcKey::home)},
    KeyCase{"Up", {"ArrowUp", "ArrowUp", kNone}, pc(PcKey::up)},
    KeyCase{"Left", {"ArrowLeft", "ArrowLeft", kNone}, pc(PcKey::left)},
    KeyCase{"Right", {"ArrowRight", "ArrowRight", kNone}, pc(PcKey::right)},
    KeyCase{"End", {"End", "End", kNone}, pc(PcKey::end)},
    KeyCase{"Down", {"ArrowDown", "ArrowDown", kNone}, pc(PcKey::down)},
    KeyCase{"Ins", {"Insert", "Insert", kNone}, pc(PcKey::insert)},
    KeyCase{"Del", {"Delete", "Delete", kNone}, pc(PcKey::del)},
    KeyCase{"keypad 8 without Num Lock is Up", {"ArrowUp", "Numpad8", kNone}, pc(PcKey::up)},
    KeyCase{"Shift+Left", {"ArrowLeft", "ArrowLeft", shift}, pc(PcKey::left, kShifted)},
    KeyCase{"Ctrl+Left", {"ArrowLeft", "ArrowLeft", ctrl}, pc(PcKey::left, kCtrlState)},
    KeyCase{"Ctrl+Right", {"ArrowRight", "ArrowRight", ctrl}, pc(PcKey::right, kCtrlState)},
    KeyCase{"Ctrl+End", {"End", "End", ctrl}, pc(PcKey::end, kCtrlState)},
    KeyCase{"Ctrl+[ is Esc", {"[", "BracketLeft", ctrl}, pc_sends({.character = '[', .held = kCtrlHeld}, kPrevent)},
    KeyCase{"Alt+Enter switches full screen", {"Enter", "Enter", alt}, kFullscreen},
    KeyCase{"Alt+keypad Enter too", {"Enter", "NumpadEnter", alt | shift}, kFullscreen}));

// Keys the trainer never acts on still reach it as a PC would send them, and the browser keeps
// them: reload, its own full screen, tab switching, history, menus.
INSTANTIATE_TEST_SUITE_P(KeysTheBrowserKeeps, BrowserKeyTest, ::testing::Values(
    KeyCase{"F1", {"F1", "F1", kNone}, pc(PcKey::f1, kPlain, kKeep)},
    KeyCase{"F5", {"F5", "F5", kNone}, pc(PcKey::f5, kPlain, kKeep)},
    KeyCase{"F10", {"F10", "F10", kNone}, pc(PcKey::f10, kPlain, kKeep)},
    KeyCase{"F11", {"F11", "F11", kNone}, pc(PcKey::f11, kPlain, kKeep)},
    KeyCase{"F12", {"F12", "F12", kNone}, pc(PcKey::f12, kPlain, kKeep)},
    KeyCase{"Shift+F1", {"F1", "F1", shift}, pc(PcKey::f1, kShifted, kKeep)},
    KeyCase{"Ctrl+F1", {"F1", "F1", ctrl}, pc(PcKey::f1, kCtrlState, kKeep)},
    KeyCase{"Alt+F10", {"F10", "F10", alt}, pc(PcKey::f10, kAltState, kKeep)},
    KeyCase{"PgUp", {"PageUp", "PageUp", kNone}, pc(PcKey::page_up, kPlain, kKeep)},
    KeyCase{"PgDn", {"PageDown", "PageDown", kNone}, pc(PcKey::page_down, kPlain, kKeep)},
    KeyCase{"Ctrl+PgUp", {"PageUp", "PageUp", ctrl}, pc(PcKey::page_up, kCtrlState, kKeep)},
    KeyCase{"Ctrl+PgDn", {"PageDown", "PageDown", ctrl}, pc(PcKey::page_down, kCtrlState, kKeep)},
    KeyCase{"Ctrl+Home", {"Home", "Home", ctrl}, pc(PcKey::home, kCtrlState, kKeep)},
    KeyCase{"Shift+Tab", {"Tab", "Tab", shift}, pc(PcKey::tab, kShifted, kKeep)},
    KeyCase{"Ctrl+Tab", {"Tab", "Tab", ctrl}, pc(PcKey::tab, kCtrlState, kKeep)},
    KeyCase{"Alt+Left", {"ArrowLeft", "ArrowLeft", alt}, pc(PcKey::left, kAltState, kKeep)},
    KeyCase{"Ctrl+Enter", {"Enter", "Enter", ctrl}, pc(PcKey::enter, kCtrlState, kKeep)},
    KeyCase{"Ctrl+Backspace", {"Backspace", "Backspace", ctrl}, pc(PcKey::backspace, kCtrlState, kKeep)},
    KeyCase{"Alt+Esc", {"Escape", "Escape", alt}, pc(PcKey::esc, kAltState, kKeep)},
    KeyCase{"Ctrl+A", {"a", "KeyA", ctrl}, pc_sends(pc_letter(0, kCtrlHeld), kKeep)},
    KeyCase{"Ctrl+R", {"r", "KeyR", ctrl}, pc_sends(pc_letter(17, kCtrlHeld), kKeep)},
    KeyCase{"Ctrl+Shift+Z", {"Z", "KeyZ", ctrl | shift}, pc_sends(pc_letter(25, {.shift = true, .ctrl = true}), kKeep)},
    KeyCase{"Alt+Q", {"q", "KeyQ", alt}, pc_sends(pc_letter(16, kAltHeld), kKeep)},
    KeyCase{"Alt+M", {"m", "KeyM", alt}, pc_sends(pc_letter(12, kAltHeld), kKeep)},
    // An AZERTY "a" sits where a US keyboard has "q": Alt+A is still the A of the layout.
    KeyCase{"Alt+A on AZERTY", {"a", "KeyQ", alt}, pc_sends(pc_letter(0, kAltHeld), kKeep)},
    // A Cyrillic layout has no Latin letter on the key: it counts by position.
    KeyCase{"Alt with a Cyrillic letter", {"\xD0\xB9", "KeyQ", alt}, pc_sends(pc_letter(16, kAltHeld), kKeep)},
    KeyCase{"Alt+1", {"1", "Digit1", alt}, pc_sends(pc_top_row(0, '1', kAltHeld), kKeep)},
    KeyCase{"Alt+0", {"0", "Digit0", alt}, pc_sends(pc_top_row(9, '0', kAltHeld), kKeep)},
    KeyCase{"Alt+=", {"=", "Equal", alt}, pc_sends(pc_top_row(11, '=', kAltHeld), kKeep)}));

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
  EXPECT_EQ(map_browser_key({"F2", "F2", shift}, kNamePrompt), pc(PcKey::f2, kShifted));
  EXPECT_EQ(map_browser_key({"F2", "F2", ctrl}, kNamePrompt), pc(PcKey::f2, kCtrlState));
  EXPECT_EQ(map_browser_key({"F2", "F2", alt | ctrl}, kNamePrompt), pc(PcKey::f2, kAltState));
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
  EXPECT_EQ(testing::run(trainer, host).exit_status, std::nullopt);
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
