/*
 * Checks the translation from a PC key press to the text the program receives, at three levels.
 * pc_key_text() maps a key and one shift state to a text; shift_state_of() reduces the held shift
 * keys to that one state; pc_key_meaning() takes a whole press and decides between a key text, a
 * typed character, a full-screen switch and nothing. The editing keys are also sent through a real
 * LineEditor, so that sender and receiver are checked against each other and not just against
 * numbers. The tables of press cases are built with the small helpers letter(), top_row(), other()
 * and key().
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/pc/pc_keys.h"
#include "platform/key_text.h"
#include "platform/line_editor.h"

namespace kerbwise {
namespace {

// The loops below cover the states listed here, so a state added to ShiftState has to be added to
// this array too.
constexpr ShiftState kStates[] = {ShiftState::plain, ShiftState::shift, ShiftState::ctrl,
                                  ShiftState::alt};

// The text of a key that has a plain character code: one char holding that code, as opposed to the
// extended_key() texts that carry a scan code.
KeyText ordinary(char code) {
  return KeyText(1, code);
}

// F2 quits from any screen, so every shift state of it must be one of the trap's four keys.
TEST(PcKeyTextTest, F2InEveryShiftStateIsAnF2OfTheTrap) {
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::plain), extended_key(scan::f2));
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::shift), extended_key(scan::shift_f2));
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::ctrl), extended_key(scan::ctrl_f2));
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::alt), extended_key(scan::alt_f2));
  for (const ShiftState state : kStates) EXPECT_TRUE(is_f2(pc_key_text(PcKey::f2, state)));
}

// What the PC sends for its editing keys must be what the name prompt's editor acts on: a
// wrong code in a row would leave a key dead, or make it do another key's work.
struct Typing {
  const char* label;
  std::vector<std::pair<PcKey, ShiftState>> keys;  // pressed after "one two" is typed
  std::string line;
};

// GoogleTest prints a failing parameter through this operator; the label says more than a dump of
// the struct would.
std::ostream& operator<<(std::ostream& out, const Typing& c) {
  return out << c.label;
}

class EditingKeyTest : public ::testing::TestWithParam<Typing> {};

// The X typed last makes the cursor and the mode visible. After "one two" the cursor is past the
// end, so Left puts it on the final o and X gives "one twX"; Home and Ins give "Xone two" because
// X is then inserted. A key the editor ignores leaves "one twoX". For Ctrl+End, Home and Right
// leave the cursor after the first o, the rest is deleted, and X makes "oX".
TEST_P(EditingKeyTest, DoesWhatTheLineEditorDoesForIt) {
  LineEditor editor;
  for (const char c : std::string_view("one two")) editor.press(std::string(1, c));
  for (const auto& [key, state] : GetParam().keys) {
    // Enter would end the line, so a row that wrongly sent its code must fail here and not just by
    // its final text.
    EXPECT_NE(editor.press(pc_key_text(key, state)), LineEditor::Outcome::entered);
  }
  editor.press("X");
  EXPECT_EQ(editor.text(), GetParam().line);
}

constexpr auto kPlain = ShiftState::plain;
constexpr auto kShifted = ShiftState::shift;
constexpr auto kCtrlState = ShiftState::ctrl;
constexpr auto kAltState = ShiftState::alt;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, EditingKeyTest, ::testing::Values(
    Typing{"Left", {{PcKey::left, kPlain}}, "one twX"},
    Typing{"Shift+Left is Left", {{PcKey::left, kShifted}}, "one twX"},
    Typing{"Left then Right", {{PcKey::left, kPlain}, {PcKey::right, kPlain}}, "one twoX"},
    Typing{"Home", {{PcKey::home, kPlain}}, "Xne two"},
    Typing{"Home then End", {{PcKey::home, kPlain}, {PcKey::end, kPlain}}, "one twoX"},
    Typing{"Ctrl+Left", {{PcKey::left, kCtrlState}}, "one Xwo"},
    Typing{"Ctrl+Right", {{PcKey::home, kPlain}, {PcKey::right, kCtrlState}}, "one Xwo"},
    Typing{"Ctrl+End", {{PcKey::home, kPlain}, {PcKey::right, kPlain}, {PcKey::end, kCtrlState}}, "oX"},
    Typing{"Ins", {{PcKey::home, kPlain}, {PcKey::insert, kPlain}}, "Xone two"},
    Typing{"Del", {{PcKey::home, kPlain}, {PcKey::del, kPlain}}, "Xe two"},
    Typing{"Backspace", {{PcKey::backspace, kPlain}}, "one twX"},
    Typing{"Esc", {{PcKey::esc, kPlain}}, "X"},
    Typing{"Tab", {{PcKey::tab, kPlain}}, "one two X"},
    // Keys in other shift states are other keys, which the editor leaves alone.
    Typing{"Shift+Tab", {{PcKey::tab, kShifted}}, "one twoX"},
    Typing{"Ctrl+Backspace", {{PcKey::backspace, kCtrlState}}, "one twoX"},
    Typing{"Alt+Esc", {{PcKey::esc, kAltState}}, "one twoX"},
    Typing{"Ctrl+Enter", {{PcKey::enter, kCtrlState}}, "one twoX"},
    Typing{"Alt+Left", {{PcKey::left, kAltState}}, "one twoX"}));
// clang-format on

TEST(PcKeyTextTest, EnterEndsTheLineInEveryStateButCtrlAndAlt) {
  // Each state gets a fresh editor, so an Enter accepted in one pass can't influence the next.
  for (const ShiftState state : {ShiftState::plain, ShiftState::shift}) {
    LineEditor editor;
    EXPECT_EQ(editor.press(pc_key_text(PcKey::enter, state)), LineEditor::Outcome::entered);
  }
  EXPECT_EQ(pc_key_text(PcKey::enter, ShiftState::alt), "");  // the host's Alt+Enter
}

// A row copied onto another key would make two keys one: within a shift state, every key the
// PC sends anything for sends a text of its own.
TEST(PcKeyTextTest, NoTwoKeysSendTheSameTextInOneShiftState) {
  for (const ShiftState state : kStates) {
    // The set starts empty for each state because repeats across states are legitimate: Left and
    // Shift+Left both send scan code 75.
    std::set<KeyText> seen;
    // Walks the enumerators by number, so PcKey must run without gaps from enter to del; a key
    // placed outside that range would go unchecked.
    for (int key = static_cast<int>(PcKey::enter); key <= static_cast<int>(PcKey::del); ++key) {
      const KeyText text = pc_key_text(static_cast<PcKey>(key), state);
      // Several keys may send nothing in the same state, so empty texts are left out of the
      // comparison.
      if (text.empty()) continue;
      // A text must be either one plain character or something scan_code_of() recognises; a
      // malformed longer text fails even if it is unique.
      EXPECT_TRUE(text.size() == 1 || scan_code_of(text)) << "key " << key;
      // insert() reports false in second when the text is already in the set, which means an
      // earlier key of this state sent it.
      EXPECT_TRUE(seen.insert(text).second) << "key " << key << " repeats a text";
    }
  }
}

// The presses below rely on this order: with Ctrl and Alt both held, F2 gives the Alt+F2 code, and
// Ctrl+Shift+Left gives that of Ctrl+Left.
TEST(ShiftStateTest, AltWinsOverCtrlAndCtrlOverShift) {
  EXPECT_EQ(shift_state_of({}), ShiftState::plain);
  EXPECT_EQ(shift_state_of({.shift = true}), ShiftState::shift);
  EXPECT_EQ(shift_state_of({.shift = true, .ctrl = true}), ShiftState::ctrl);
  EXPECT_EQ(shift_state_of({.ctrl = true, .alt = true}), ShiftState::alt);
  EXPECT_EQ(shift_state_of({.shift = true, .ctrl = true, .alt = true}), ShiftState::alt);
}

struct PressCase {
  const char* label;
  PcKeyPress press;
  PcKeyMeaning expected;
};

std::ostream& operator<<(std::ostream& out, const PressCase& c) {
  return out << c.label;
}

class PcKeyMeaningTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(PcKeyMeaningTest, DecidesWhatThePcSends) {
  EXPECT_EQ(pc_key_meaning(GetParam().press), GetParam().expected);
}

PcKeyMeaning sends(KeyText text) {
  return {PcKeyMeaning::Kind::key, std::move(text)};
}
// The text of a character press is expected to be empty: the meaning just says that the press
// types its character. kNothing is a default-constructed meaning, so these cases also depend on
// the default kind of PcKeyMeaning standing for no action.
const PcKeyMeaning kCharacter{PcKeyMeaning::Kind::character, {}};
const PcKeyMeaning kNothing{};
const PcKeyMeaning kFullscreen{PcKeyMeaning::Kind::toggle_fullscreen, {}};

constexpr HeldShifts kShift{.shift = true};
constexpr HeldShifts kCtrl{.ctrl = true};
constexpr HeldShifts kAlt{.alt = true};
constexpr HeldShifts kCtrlAlt{.ctrl = true, .alt = true};

// The index counts from 0 for a, so letter(16, ...) is q, and the character stays lower case even
// when Shift is held. The expected Ctrl codes are the index plus one: A gives 1, R (17) gives 18.
// The Alt codes don't follow the alphabet, which is why the cases pick letters from different
// rows: Q 16, A 30, Z 44, M 50.
PcKeyPress letter(int index, HeldShifts held, bool alt_graph = false) {
  return {.letter = index,
          .character = static_cast<char>('a' + index),
          .held = held,
          .alt_graph = alt_graph};
}
// Positions count from 0 at the 1 key, so 0 is at 9 and = at 11. With Alt the expected scan code
// is 120 plus the position: 120, 129 and 131 in the cases below.
PcKeyPress top_row(int position, char character, HeldShifts held) {
  return {.top_row = position, .character = character, .held = held};
}
PcKeyPress other(char character, HeldShifts held) {
  return {.character = character, .held = held};
}
// A key without text, so character stays at its default and alt_graph can't select a typed
// character: AltGr+F2 counts as Alt+F2, while AltGr with a letter types. Sharing its name with the
// key in key::enter is harmless, since lookup before :: ignores functions.
PcKeyPress key(PcKey pc_key, HeldShifts held, bool alt_graph = false) {
  return {.key = pc_key, .held = held, .alt_graph = alt_graph};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CharacterKeys, PcKeyMeaningTest, ::testing::Values(
    PressCase{"a letter types itself", letter(0, {}), kCharacter},
    PressCase{"Shift+letter too", letter(0, kShift), kCharacter},
    PressCase{"Alt+A", letter(0, kAlt), sends(extended_key(30))},
    PressCase{"Alt+M", letter(12, kAlt), sends(extended_key(50))},
    PressCase{"Alt+Q", letter(16, kAlt), sends(extended_key(16))},
    PressCase{"Alt+Z", letter(25, kAlt), sends(extended_key(44))},
    PressCase{"Alt wins over Ctrl", letter(0, kCtrlAlt), sends(extended_key(30))},
    PressCase{"Alt+1", top_row(0, '1', kAlt), sends(extended_key(120))},
    PressCase{"Alt+0", top_row(9, '0', kAlt), sends(extended_key(129))},
    PressCase{"Alt+=", top_row(11, '=', kAlt), sends(extended_key(131))},
    PressCase{"Alt+comma sends nothing", other(',', kAlt), kNothing},
    PressCase{"Ctrl+A", letter(0, kCtrl), sends(ordinary(1))},
    PressCase{"Ctrl+R", letter(17, kCtrl), sends(ordinary(18))},
    PressCase{"Ctrl+Z", letter(25, kCtrl), sends(ordinary(26))},
    PressCase{"Ctrl+[ is Esc", other('[', kCtrl), sends(ordinary(27))},
    PressCase{"Ctrl+\\", other('\\', kCtrl), sends(ordinary(28))},
    PressCase{"Ctrl+]", other(']', kCtrl), sends(ordinary(29))},
    PressCase{"Ctrl+1 sends nothing", top_row(0, '1', kCtrl), kNothing},
    PressCase{"AltGr types its character", letter(16, kCtrlAlt, true), kCharacter},
    PressCase{"AltGr as Alt alone too", letter(4, kAlt, true), kCharacter}));

// The codes a PC sends for its keys without text, checked here once: each host's table only
// shows which of its keys is which PC key (key_mapping_tests, web_key_mapping_tests).
INSTANTIATE_TEST_SUITE_P(KeysWithoutText, PcKeyMeaningTest, ::testing::Values(
    PressCase{"Enter", key(PcKey::enter, {}), sends(ordinary(key::enter))},
    PressCase{"Esc", key(PcKey::esc, {}), sends(ordinary(27))},
    PressCase{"Backspace", key(PcKey::backspace, {}), sends(ordinary(8))},
    PressCase{"Tab", key(PcKey::tab, {}), sends(ordinary(9))},
    PressCase{"F1", key(PcKey::f1, {}), sends(extended_key(59))},
    PressCase{"F5", key(PcKey::f5, {}), sends(extended_key(63))},
    PressCase{"F10", key(PcKey::f10, {}), sends(extended_key(68))},
    PressCase{"F11", key(PcKey::f11, {}), sends(extended_key(133))},
    PressCase{"F12", key(PcKey::f12, {}), sends(extended_key(134))},
    PressCase{"Shift+F1", key(PcKey::f1, kShift), sends(extended_key(84))},
    PressCase{"Ctrl+F1", key(PcKey::f1, kCtrl), sends(extended_key(94))},
    PressCase{"Alt+F10", key(PcKey::f10, kAlt), sends(extended_key(113))},
    PressCase{"Home", key(PcKey::home, {}), sends(extended_key(71))},
    PressCase{"Up", key(PcKey::up, {}), sends(extended_key(72))},
    PressCase{"PgUp", key(PcKey::page_up, {}), sends(extended_key(73))},
    PressCase{"Left", key(PcKey::left, {}), sends(extended_key(75))},
    PressCase{"Right", key(PcKey::right, {}), sends(extended_key(77))},
    PressCase{"End", key(PcKey::end, {}), sends(extended_key(79))},
    PressCase{"Down", key(PcKey::down, {}), sends(extended_key(80))},
    PressCase{"PgDn", key(PcKey::page_down, {}), sends(extended_key(81))},
    PressCase{"Ins", key(PcKey::insert, {}), sends(extended_key(82))},
    PressCase{"Del", key(PcKey::del, {}), sends(extended_key(83))},
    PressCase{"Shift leaves cursor keys alone", key(PcKey::left, kShift), sends(extended_key(75))},
    PressCase{"Ctrl+Left", key(PcKey::left, kCtrl), sends(extended_key(115))},
    PressCase{"Ctrl+Right", key(PcKey::right, kCtrl), sends(extended_key(116))},
    PressCase{"Ctrl+End", key(PcKey::end, kCtrl), sends(extended_key(117))},
    PressCase{"Ctrl+PgDn", key(PcKey::page_down, kCtrl), sends(extended_key(118))},
    PressCase{"Ctrl+Home", key(PcKey::home, kCtrl), sends(extended_key(119))},
    PressCase{"Ctrl+PgUp", key(PcKey::page_up, kCtrl), sends(extended_key(132))},
    PressCase{"Ctrl+Tab", key(PcKey::tab, kCtrl), sends(extended_key(148))},
    PressCase{"Alt+Left", key(PcKey::left, kAlt), sends(extended_key(155))},
    PressCase{"Ctrl+Backspace", key(PcKey::backspace, kCtrl), sends(ordinary(127))},
    PressCase{"Alt+Esc", key(PcKey::esc, kAlt), sends(extended_key(1))},
    PressCase{"Ctrl+Enter", key(PcKey::enter, kCtrl), sends(ordinary(10))},
    PressCase{"Alt+Enter switches full screen", key(PcKey::enter, kAlt), kFullscreen},
    PressCase{"whatever else is held",
              key(PcKey::enter, {.shift = true, .ctrl = true, .alt = true}), kFullscreen},
    PressCase{"Shift+Tab", key(PcKey::tab, kShift), sends(extended_key(15))},
    PressCase{"Ctrl+Shift+Left is Ctrl+Left", key(PcKey::left, {.shift = true, .ctrl = true}),
              sends(extended_key(scan::ctrl_left))},
    PressCase{"Alt+Ctrl+F2 is Alt+F2", key(PcKey::f2, kCtrlAlt), sends(extended_key(scan::alt_f2))},
    // The PC's AltGr is its right Alt: for a key without a character it is Alt.
    PressCase{"AltGr+F2 is Alt+F2", key(PcKey::f2, kAlt, true), sends(extended_key(scan::alt_f2))}));
// clang-format on

}  // namespace
}  // namespace kerbwise
