/*
 * Checks the two functions that turn the window's SDL events into keys for the trainer,
 * map_key_press for key presses and map_typed_text for typed text. One stroke can raise both
 * events, so the cases split the work: a plain letter's press yields no key and its text does,
 * while a letter with left Alt or Ctrl yields its key from the press and nothing from the text.
 * Tables of labelled cases feed parameterized tests, and a loop runs F2 through combinations of
 * modifiers. The last table sends a series of text events through one LineEditor, so that
 * characters add up to its length limit.
 */
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/pc/pc_keys.h"
#include "hosts/sdl/key_mapping.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "tests/support/pc_presses.h"

namespace kerbwise {
namespace {

constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
// Right Alt is kept apart from left Alt because the key decides what it means: with Q it is AltGr
// and the press is left to the text event, but with Enter it toggles full screen and with F2 it
// counts as Alt.
constexpr std::uint16_t kRightAlt = KMOD_RALT;
// The three locks together, for cases where a lock must change nothing: F2 with these bits set is
// still expected as plain F2.
constexpr std::uint16_t kLocks = KMOD_NUM | KMOD_CAPS | KMOD_SCROLL;

// What the window gives the trainer is what the PC sends for the key the window names: these
// tables show how SDL's key codes, scan codes and modifiers name the PC's keys and shift states;
// what the PC sends for each is decided, and checked, once (pc_keys_tests).
KeyMeaning pc(PcKey key, ShiftState state = ShiftState::plain) {
  // The expected bytes come from the PC host's own table, so a case here fails when the wrong key
  // or shift state is chosen, not when the bytes of a key are changed there.
  return {KeyMeaning::Kind::key, pc_key_text(key, state)};
}
// For letters and the top row, which the cases describe as a PcKeyPress instead of a PcKey and a
// state. The call must stay qualified, as this function has the same name as the helper it wraps.
KeyMeaning pc_sends(const PcKeyPress& press) {
  return {KeyMeaning::Kind::key, testing::pc_sends(press)};
}
using testing::kAltHeld;
using testing::kCtrlHeld;
using testing::pc_letter;
using testing::pc_top_row;
// Also expected for presses that give nothing at all, such as Shift or Caps Lock alone: to the
// caller both mean that the press itself sends no key.
const KeyMeaning kText{};  // the press types a character, which comes as text
const KeyMeaning kFullscreen{KeyMeaning::Kind::toggle_fullscreen, {}};
// These three are states in the expected result; kShift, kCtrl and kAlt above are SDL bits in the
// input. With several held, one state wins: Ctrl+Shift+F2 is expected as Ctrl, and
// Ctrl+Alt+Shift+F2 as Alt.
constexpr ShiftState kShifted = ShiftState::shift;
constexpr ShiftState kCtrlState = ShiftState::ctrl;
constexpr ShiftState kAltState = ShiftState::alt;

struct PressCase {
  const char* label;
  KeyPress press;
  KeyMeaning expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter; without
// it the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const PressCase& c) {
  return out << c.label;
}

// Holds no state of its own; two tables are instantiated on it, one for the keys in general and
// one for F2.
class KeyPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTest, IsThePcKeyItNames) {
  const PressCase& c = GetParam();
  EXPECT_EQ(map_key_press(c.press), c.expected) << c.label;
}

// A press on a US keyboard: letters and digits where that layout has them.
KeyPress press(SDL_Keycode keycode, std::uint16_t modifiers = kNone) {
  // Stays unknown for keys other than letters and digits, so the cases for Enter, F2 or the arrows
  // leave the mapping only the key code and modifiers to go by. Cases for other layouts skip this
  // helper and spell out both codes.
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    // Both SDL ranges run in alphabetical order, so the distance from A carries over: SDLK_q is 16
    // past SDLK_a and gives SDL_SCANCODE_A + 16, which is SDL_SCANCODE_Q.
    scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (keycode - SDLK_a));
  } else if (keycode >= SDLK_1 && keycode <= SDLK_9) {
    scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (keycode - SDLK_1));
  } else if (keycode == SDLK_0) {
    // Zero needs its own branch: its key code comes just before that of 1, but its scan code comes
    // after that of 9, as on the keyboard. The formula above would give SDL_SCANCODE_1 - 1, which
    // is the scan code of Z.
    scancode = SDL_SCANCODE_0;
  }
  return {keycode, scancode, modifiers};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeysOfTheProgram, KeyPressTest, ::testing::Values(
    PressCase{"letters come as text", press(SDLK_t), kText},
    PressCase{"shifted letters come as text", press(SDLK_t, kShift | KMOD_CAPS), kText},
    PressCase{"Enter", press(SDLK_RETURN), pc(PcKey::enter)},
    PressCase{"keypad Enter", press(SDLK_KP_ENTER), pc(PcKey::enter)},
    PressCase{"Esc", press(SDLK_ESCAPE), pc(PcKey::esc)},
    PressCase{"Backspace", press(SDLK_BACKSPACE), pc(PcKey::backspace)},
    PressCase{"Tab", press(SDLK_TAB), pc(PcKey::tab)},
    PressCase{"F1", press(SDLK_F1), pc(PcKey::f1)},
    PressCase{"F10", press(SDLK_F10), pc(PcKey::f10)},
    PressCase{"F11", press(SDLK_F11), pc(PcKey::f11)},
    PressCase{"F12", press(SDLK_F12), pc(PcKey::f12)},
    PressCase{"Shift+F1", press(SDLK_F1, kShift), pc(PcKey::f1, kShifted)},
    PressCase{"Ctrl+F1", press(SDLK_F1, kCtrl), pc(PcKey::f1, kCtrlState)},
    PressCase{"Alt+F10", press(SDLK_F10, kAlt), pc(PcKey::f10, kAltState)},
    PressCase{"Home", press(SDLK_HOME), pc(PcKey::home)},
    PressCase{"Up", press(SDLK_UP), pc(PcKey::up)},
    PressCase{"PgUp", press(SDLK_PAGEUP), pc(PcKey::page_up)},
    PressCase{"Left", press(SDLK_LEFT), pc(PcKey::left)},
    PressCase{"Right", press(SDLK_RIGHT), pc(PcKey::right)},
    PressCase{"End", press(SDLK_END), pc(PcKey::end)},
    PressCase{"Down", press(SDLK_DOWN), pc(PcKey::down)},
    PressCase{"PgDn", press(SDLK_PAGEDOWN), pc(PcKey::page_down)},
    PressCase{"Ins", press(SDLK_INSERT), pc(PcKey::insert)},
    PressCase{"Del", press(SDLK_DELETE), pc(PcKey::del)},
    PressCase{"Shift+Left", press(SDLK_LEFT, kShift), pc(PcKey::left, kShifted)},
    PressCase{"Ctrl+Left", press(SDLK_LEFT, kCtrl), pc(PcKey::left, kCtrlState)},
    PressCase{"right Ctrl+Right", press(SDLK_RIGHT, KMOD_RCTRL), pc(PcKey::right, kCtrlState)},
    PressCase{"Ctrl+End", press(SDLK_END, kCtrl), pc(PcKey::end, kCtrlState)},
    PressCase{"Ctrl+PgDn", press(SDLK_PAGEDOWN, kCtrl), pc(PcKey::page_down, kCtrlState)},
    PressCase{"Ctrl+Home", press(SDLK_HOME, kCtrl), pc(PcKey::home, kCtrlState)},
    PressCase{"Ctrl+PgUp", press(SDLK_PAGEUP, kCtrl), pc(PcKey::page_up, kCtrlState)},
    PressCase{"keypad 8 without Num Lock is Up", press(SDLK_KP_8), pc(PcKey::up)},
    PressCase{"keypad . without Num Lock is Del", press(SDLK_KP_PERIOD), pc(PcKey::del)},
    PressCase{"keypad 8 with Num Lock types 8", press(SDLK_KP_8, KMOD_NUM), kText},
    PressCase{"Alt+Q", press(SDLK_q, kAlt), pc_sends(pc_letter(16, kAltHeld))},
    PressCase{"Alt+A", press(SDLK_a, kAlt), pc_sends(pc_letter(0, kAltHeld))},
    PressCase{"Alt+Z", press(SDLK_z, kAlt), pc_sends(pc_letter(25, kAltHeld))},
    // An AZERTY "a" sits where a US keyboard has "q": Alt+A is still the A of the layout.
    PressCase{"Alt+A on AZERTY", {SDLK_a, SDL_SCANCODE_Q, kAlt}, pc_sends(pc_letter(0, kAltHeld))},
    // A Cyrillic layout has no Latin letter on the key: it counts by position.
    PressCase{"Alt with a Cyrillic letter", {0x439, SDL_SCANCODE_Q, kAlt}, pc_sends(pc_letter(16, kAltHeld))},
    PressCase{"Alt+1", press(SDLK_1, kAlt), pc_sends(pc_top_row(0, '1', kAltHeld))},
    PressCase{"Alt+0", press(SDLK_0, kAlt), pc_sends(pc_top_row(9, '0', kAltHeld))},
    PressCase{"Ctrl+A", press(SDLK_a, kCtrl), pc_sends(pc_letter(0, kCtrlHeld))},
    PressCase{"right Ctrl+Z", press(SDLK_z, KMOD_RCTRL), pc_sends(pc_letter(25, kCtrlHeld))},
    PressCase{"AltGr types its character as text", press(SDLK_q, kRightAlt), kText},
    PressCase{"AltGr as Ctrl plus right Alt", press(SDLK_q, kCtrl | kRightAlt), kText},
    PressCase{"Shift alone", press(SDLK_LSHIFT, kShift), kText},
    PressCase{"Caps Lock alone", press(SDLK_CAPSLOCK, KMOD_CAPS), kText},
    PressCase{"Alt+Enter switches full screen", press(SDLK_RETURN, kAlt), kFullscreen},
    PressCase{"right Alt+Enter too", press(SDLK_RETURN, kRightAlt), kFullscreen},
    PressCase{"Alt+keypad Enter too", press(SDLK_KP_ENTER, kAlt | kLocks), kFullscreen}));

// F2 quits from any screen: whatever else is held or locked, the window names it F2 in the
// shift state the PC would see.
INSTANTIATE_TEST_SUITE_P(F2InEveryState, KeyPressTest, ::testing::Values(
    PressCase{"F2", press(SDLK_F2), pc(PcKey::f2)},
    PressCase{"F2 with every lock on", press(SDLK_F2, kLocks), pc(PcKey::f2)},
    PressCase{"right Shift+F2", press(SDLK_F2, KMOD_RSHIFT), pc(PcKey::f2, kShifted)},
    PressCase{"Shift+F2 with Caps Lock", press(SDLK_F2, kShift | KMOD_CAPS), pc(PcKey::f2, kShifted)},
    PressCase{"Ctrl+F2", press(SDLK_F2, kCtrl), pc(PcKey::f2, kCtrlState)},
    PressCase{"Ctrl+Shift+F2", press(SDLK_F2, kCtrl | kShift), pc(PcKey::f2, kCtrlState)},
    PressCase{"Alt+F2", press(SDLK_F2, kAlt), pc(PcKey::f2, kAltState)},
    PressCase{"right Alt+F2", press(SDLK_F2, kRightAlt), pc(PcKey::f2, kAltState)},
    PressCase{"Ctrl+Alt+Shift+F2", press(SDLK_F2, kCtrl | kAlt | kShift | kLocks), pc(PcKey::f2, kAltState)},
    PressCase{"AltGr (Mode) alone is no shift", press(SDLK_F2, KMOD_MODE), pc(PcKey::f2)}));
// clang-format on

TEST(F2InEveryStateTest, EveryModifierCombinationIsAnF2OfTheTrap) {
  constexpr std::uint16_t kModifiers[] = {KMOD_LSHIFT, KMOD_RSHIFT, KMOD_LCTRL, KMOD_RCTRL,
                                          KMOD_LALT,   KMOD_RALT,   KMOD_NUM,   KMOD_CAPS,
                                          KMOD_MODE,   KMOD_SCROLL, KMOD_LGUI};
  constexpr int kCount = static_cast<int>(std::size(kModifiers));
  // Each number from 0 to 2047 stands for one subset of the eleven modifiers, from none held to
  // all at once.
  for (int set = 0; set < (1 << kCount); ++set) {
    std::uint16_t modifiers = 0;
    for (int i = 0; i < kCount; ++i) {
      // Bit i picks the entry at index i, whose SDL value is a different bit in general. For set =
      // 5, bits 0 and 2 are on, which gives KMOD_LSHIFT | KMOD_LCTRL.
      if (set & (1 << i)) modifiers |= kModifiers[i];
    }
    const KeyMeaning meaning = map_key_press(press(SDLK_F2, modifiers));
    // ASSERT ends the test at the first bad combination, where EXPECT could report thousands. The
    // message gives the modifiers as a decimal number.
    ASSERT_EQ(meaning.kind, KeyMeaning::Kind::key) << "modifiers " << modifiers;
    // Accepts F2 in whatever shift state; which state belongs to which modifiers is pinned by the
    // table above.
    ASSERT_TRUE(is_f2(meaning.key)) << "modifiers " << modifiers;
  }
}

struct TextCase {
  const char* label;
  // The bytes of one text event. In the table a literal is split where a hex digit follows an
  // escape, as in "\xAC" "b", because the escape would otherwise take in the b.
  std::string utf8;
  std::uint16_t modifiers;
  std::vector<KeyText> keys;
  // Counts characters, not bytes: the two outside the set in "a...b" take three and four bytes but
  // count as 2. Each stray byte of malformed text counts as one. Text that belongs to a Ctrl or
  // Alt key is expected to give no keys and still 0 here, since the press has already supplied the
  // key.
  int dropped;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
  return out << c.label;
}

class TypedTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TypedTextTest, GivesOneKeyPerCharacterOfThe8BitSet) {
  const TextCase& c = GetParam();
  const TypedText typed = map_typed_text(c.utf8, c.modifiers);
  EXPECT_EQ(typed.keys, c.keys) << c.label;
  EXPECT_EQ(typed.dropped, c.dropped) << c.label;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Characters, TypedTextTest, ::testing::Values(
    TextCase{"a letter as typed", "t", kNone, {"t"}, 0},
    TextCase{"a capital", "T", kShift | KMOD_CAPS, {"T"}, 0},
    TextCase{"a blank", " ", kNone, {" "}, 0},
    TextCase{"several characters of one event, in order", "A,B", kShift, {"A", ",", "B"}, 0},
    TextCase{"AltGr's characters count", "@", kRightAlt, {"@"}, 0},
    TextCase{"AltGr as Ctrl plus right Alt", "{", kCtrl | kRightAlt, {"{"}, 0},
    TextCase{"Alt's text belongs to the Alt key", "q", kAlt, {}, 0},
    TextCase{"Ctrl's text belongs to the Ctrl key", "c", KMOD_RCTRL, {}, 0},
    TextCase{"an accented letter as its 8-bit code", "\xC3\xA9", kNone, {"\x82"}, 0},
    TextCase{"letters and symbols of the upper half", "\xC3\x85\xC3\x86\xC3\x9F\xC2\xA3\xC2\xBD",
             kShift, {"\x8F", "\x92", "\xE1", "\x9C", "\xAB"}, 0},
    TextCase{"AltGr's accented letter", "\xC3\xA6", kRightAlt, {"\x91"}, 0},
    TextCase{"characters outside the set among others", "a\xE2\x82\xAC" "b\xF0\x9F\x9A\xB8",
             kNone, {"a", "b"}, 2},
    // A dead key and the letter after it arrive as one text event with the letter they make;
    // a dead key that makes nothing with the next key arrives as both characters.
    TextCase{"dead circumflex, then e", "\xC3\xAA", kNone, {"\x88"}, 0},
    TextCase{"dead diaeresis, then Shift+u", "\xC3\x9C", kShift, {"\x9A"}, 0},
    TextCase{"dead acute, then z: nothing made", "\xC2\xB4" "z", kNone, {"z"}, 1},
    TextCase{"dead circumflex, then q", "^q", kNone, {"^", "q"}, 0},
    TextCase{"compose, o, /: a letter outside the set", "\xC3\xB8", kNone, {}, 1},
    TextCase{"the no-break space", "\xC2\xA0", kNone, {}, 1},
    TextCase{"malformed text", "\xFF" "a\xC3", kNone, {"a"}, 2},
    TextCase{"a control character", "\x7F", kNone, {}, 1}));
// clang-format on

// Text events as the window delivers them, through the name prompt's editor: the codes stored,
// the characters dropped and the keys refused at the length limit, each a beep.
struct NameCase {
  // The two counts belong to different stages: dropped characters have no code in the set and
  // never reach the editor, while refused keys have a code but find the line full.
  const char* label;
  std::vector<std::string> events;
  std::string stored;
  int dropped;
  int refused;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << c.label;
}

// Gives separate events, one for each stroke, instead of one long text. The count must not be
// negative, as it becomes the vector's unsigned size.
std::vector<std::string> repeated(const std::string& event, int count) {
  return std::vector<std::string>(count, event);
}

class TypedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TypedNameTest, StoresOneCodePerCharacter) {
  const NameCase& c = GetParam();
  // One editor serves all events of a case, because the limit applies to the whole line and not to
  // a single event.
  LineEditor editor;
  int dropped = 0;
  int refused = 0;
  for (const std::string& event : c.events) {
    const TypedText typed = map_typed_text(event, kNone);
    dropped += typed.dropped;
    for (const KeyText& key : typed.keys) {
      // Outcomes other than a refusal are not counted; what they did shows in the text compared
      // below. With 256 accented letters the first 255 are stored and the last raises refused to
      // 1, while dropped stays 0.
      if (editor.press(key) == LineEditor::Outcome::refused) ++refused;
    }
  }
  EXPECT_EQ(editor.text(), c.stored);
  EXPECT_EQ(dropped, c.dropped);
  EXPECT_EQ(refused, c.refused);
}

// The limit is on 8-bit codes: 255 of the accented letters are 510 bytes of UTF-8, yet all fit. In
// the compose case the middle character is dropped and its neighbours close up to "Sr".
INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    ::testing::Values(NameCase{"J\xC3\xBCrgen from a dead diaeresis",
                               {"J", "\xC3\xBC", "r", "g", "e", "n"},
                               "J\x81rgen",
                               0,
                               0},
                      NameCase{
                          "a compose sequence the set lacks", {"S", "\xC3\xB8", "r"}, "Sr", 1, 0},
                      NameCase{"255 accented letters, and one more", repeated("\xC3\xA7", 256),
                               std::string(255, '\x87'), 0, 1}));

}  // namespace
}  // namespace kerbwise
