#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/sdl/key_mapping.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"

namespace kerbwise {
namespace {

constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
constexpr std::uint16_t kRightAlt = KMOD_RALT;
constexpr std::uint16_t kLocks = KMOD_NUM | KMOD_CAPS | KMOD_SCROLL;

KeyMeaning ordinary(char code) {
  return {KeyMeaning::Kind::key, KeyText(1, code)};
}
KeyMeaning extended(int scan_code) {
  return {KeyMeaning::Kind::key, extended_key(scan_code)};
}
const KeyMeaning kText{};  // the press types a character, which comes as text
const KeyMeaning kFullscreen{KeyMeaning::Kind::toggle_fullscreen, {}};

struct PressCase {
  const char* label;
  KeyPress press;
  KeyMeaning expected;
};

std::ostream& operator<<(std::ostream& out, const PressCase& c) {
  return out << c.label;
}

class KeyPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTest, GivesThePcKeyText) {
  const PressCase& c = GetParam();
  EXPECT_EQ(map_key_press(c.press), c.expected) << c.label;
}

// A press on a US keyboard: letters and digits where that layout has them.
KeyPress press(SDL_Keycode keycode, std::uint16_t modifiers = kNone) {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (keycode - SDLK_a));
  } else if (keycode >= SDLK_1 && keycode <= SDLK_9) {
    scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (keycode - SDLK_1));
  } else if (keycode == SDLK_0) {
    scancode = SDL_SCANCODE_0;
  }
  return {keycode, scancode, modifiers};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeysOfTheProgram, KeyPressTest, ::testing::Values(
    PressCase{"letters come as text", press(SDLK_t), kText},
    PressCase{"shifted letters come as text", press(SDLK_t, kShift | KMOD_CAPS), kText},
    PressCase{"Enter", press(SDLK_RETURN), ordinary(13)},
    PressCase{"keypad Enter", press(SDLK_KP_ENTER), ordinary(13)},
    PressCase{"Esc", press(SDLK_ESCAPE), ordinary(27)},
    PressCase{"Backspace", press(SDLK_BACKSPACE), ordinary(8)},
    PressCase{"Tab", press(SDLK_TAB), ordinary(9)},
    PressCase{"F1", press(SDLK_F1), extended(59)},
    PressCase{"F10", press(SDLK_F10), extended(68)},
    PressCase{"F11", press(SDLK_F11), extended(133)},
    PressCase{"F12", press(SDLK_F12), extended(134)},
    PressCase{"Shift+F1", press(SDLK_F1, kShift), extended(84)},
    PressCase{"Ctrl+F1", press(SDLK_F1, kCtrl), extended(94)},
    PressCase{"Alt+F10", press(SDLK_F10, kAlt), extended(113)},
    PressCase{"Home", press(SDLK_HOME), extended(71)},
    PressCase{"Up", press(SDLK_UP), extended(72)},
    PressCase{"PgUp", press(SDLK_PAGEUP), extended(73)},
    PressCase{"Left", press(SDLK_LEFT), extended(75)},
    PressCase{"Right", press(SDLK_RIGHT), extended(77)},
    PressCase{"End", press(SDLK_END), extended(79)},
    PressCase{"Down", press(SDLK_DOWN), extended(80)},
    PressCase{"PgDn", press(SDLK_PAGEDOWN), extended(81)},
    PressCase{"Ins", press(SDLK_INSERT), extended(82)},
    PressCase{"Del", press(SDLK_DELETE), extended(83)},
    PressCase{"Shift leaves cursor keys alone", press(SDLK_LEFT, kShift), extended(75)},
    PressCase{"Ctrl+Left", press(SDLK_LEFT, kCtrl), extended(115)},
    PressCase{"Ctrl+Right", press(SDLK_RIGHT, KMOD_RCTRL), extended(116)},
    PressCase{"Ctrl+End", press(SDLK_END, kCtrl), extended(117)},
    PressCase{"Ctrl+PgDn", press(SDLK_PAGEDOWN, kCtrl), extended(118)},
    PressCase{"Ctrl+Home", press(SDLK_HOME, kCtrl), extended(119)},
    PressCase{"Ctrl+PgUp", press(SDLK_PAGEUP, kCtrl), extended(132)},
    PressCase{"keypad 8 without Num Lock is Up", press(SDLK_KP_8), extended(72)},
    PressCase{"keypad . without Num Lock is Del", press(SDLK_KP_PERIOD), extended(83)},
    PressCase{"keypad 8 with Num Lock types 8", press(SDLK_KP_8, KMOD_NUM), kText},
    PressCase{"Alt+Q", press(SDLK_q, kAlt), extended(16)},
    PressCase{"Alt+A", press(SDLK_a, kAlt), extended(30)},
    PressCase{"Alt+M", press(SDLK_m, kAlt), extended(50)},
    PressCase{"Alt+Z", press(SDLK_z, kAlt), extended(44)},
    // An AZERTY "a" sits where a US keyboard has "q": Alt+A is still the A of the layout.
    PressCase{"Alt+A on AZERTY", {SDLK_a, SDL_SCANCODE_Q, kAlt}, extended(30)},
    // A Cyrillic layout has no Latin letter on the key: it counts by position.
    PressCase{"Alt with a Cyrillic letter", {0x439, SDL_SCANCODE_Q, kAlt}, extended(16)},
    PressCase{"Alt+1", press(SDLK_1, kAlt), extended(120)},
    PressCase{"Alt+0", press(SDLK_0, kAlt), extended(129)},
    PressCase{"Ctrl+A", press(SDLK_a, kCtrl), ordinary(1)},
    PressCase{"Ctrl+Z", press(SDLK_z, KMOD_RCTRL), ordinary(26)},
    PressCase{"AltGr types its character as text", press(SDLK_q, kRightAlt), kText},
    PressCase{"AltGr as Ctrl plus right Alt", press(SDLK_q, kCtrl | kRightAlt), kText},
    PressCase{"Shift alone", press(SDLK_LSHIFT, kShift), kText},
    PressCase{"Caps Lock alone", press(SDLK_CAPSLOCK, KMOD_CAPS), kText},
    PressCase{"Alt+Enter switches full screen", press(SDLK_RETURN, kAlt), kFullscreen},
    PressCase{"right Alt+Enter too", press(SDLK_RETURN, kRightAlt), kFullscreen},
    PressCase{"Alt+keypad Enter too", press(SDLK_KP_ENTER, kAlt | kLocks), kFullscreen}));

// F2 quits from any screen, so it must arrive as one of the trap's four keys whatever else
// is held or locked.
INSTANTIATE_TEST_SUITE_P(F2InEveryState, KeyPressTest, ::testing::Values(
    PressCase{"F2", press(SDLK_F2), extended(60)},
    PressCase{"F2 with every lock on", press(SDLK_F2, kLocks), extended(60)},
    PressCase{"Shift+F2", press(SDLK_F2, KMOD_RSHIFT), extended(85)},
    PressCase{"Shift+F2 with Caps Lock", press(SDLK_F2, kShift | KMOD_CAPS), extended(85)},
    PressCase{"Ctrl+F2", press(SDLK_F2, kCtrl), extended(95)},
    PressCase{"Ctrl+Shift+F2", press(SDLK_F2, kCtrl | kShift), extended(95)},
    PressCase{"Alt+F2", press(SDLK_F2, kAlt), extended(105)},
    PressCase{"right Alt+F2", press(SDLK_F2, kRightAlt), extended(105)},
    PressCase{"Ctrl+Alt+Shift+F2", press(SDLK_F2, kCtrl | kAlt | kShift | kLocks), extended(105)},
    PressCase{"AltGr+F2", press(SDLK_F2, KMOD_MODE), extended(60)}));
// clang-format on

TEST(F2InEveryStateTest, EveryModifierCombinationIsAnF2OfTheTrap) {
  constexpr std::uint16_t kModifiers[] = {KMOD_LSHIFT, KMOD_RSHIFT, KMOD_LCTRL, KMOD_RCTRL,
                                          KMOD_LALT,   KMOD_RALT,   KMOD_NUM,   KMOD_CAPS,
                                          KMOD_MODE,   KMOD_SCROLL, KMOD_LGUI};
  constexpr int kCount = static_cast<int>(std::size(kModifiers));
  for (int set = 0; set < (1 << kCount); ++set) {
    std::uint16_t modifiers = 0;
    for (int i = 0; i < kCount; ++i) {
      if (set & (1 << i)) modifiers |= kModifiers[i];
    }
    const KeyMeaning meaning = map_key_press(press(SDLK_F2, modifiers));
    ASSERT_EQ(meaning.kind, KeyMeaning::Kind::key) << "modifiers " << modifiers;
    ASSERT_TRUE(is_f2(meaning.key)) << "modifiers " << modifiers;
  }
}

struct TextCase {
  const char* label;
  std::string utf8;
  std::uint16_t modifiers;
  std::vector<KeyText> keys;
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
  const char* label;
  std::vector<std::string> events;
  std::string stored;
  int dropped;
  int refused;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << c.label;
}

std::vector<std::string> repeated(const std::string& event, int count) {
  return std::vector<std::string>(count, event);
}

class TypedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TypedNameTest, StoresOneCodePerCharacter) {
  const NameCase& c = GetParam();
  LineEditor editor;
  int dropped = 0;
  int refused = 0;
  for (const std::string& event : c.events) {
    const TypedText typed = map_typed_text(event, kNone);
    dropped += typed.dropped;
    for (const KeyText& key : typed.keys) {
      if (editor.press(key) == LineEditor::Outcome::refused) ++refused;
    }
  }
  EXPECT_EQ(editor.text(), c.stored);
  EXPECT_EQ(dropped, c.dropped);
  EXPECT_EQ(refused, c.refused);
}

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
