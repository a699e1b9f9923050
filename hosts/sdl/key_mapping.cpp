#include "hosts/sdl/key_mapping.h"

#include <SDL_keyboard.h>

#include <array>
#include <optional>
#include <utility>

#include "platform/cp437.h"

namespace kerbwise {

namespace {

// A key's code in the tables below: a character code, or a PC scan code marked extended.
constexpr int kExtended = 0x100;
constexpr int ext(int scan_code) {
  return kExtended | scan_code;
}
constexpr int kNothing = -1;

KeyText key_text_of(int code) {
  if (code & kExtended) return extended_key(code & 0xFF);
  return KeyText(1, static_cast<char>(code));
}

// AltGr is not Alt: on layouts that have it, it types characters such as "@" and "{". X11
// reports it as the right Alt (or as Mode), Windows as left Ctrl plus right Alt.
bool altgr_held(std::uint16_t modifiers) {
  return (modifiers & (KMOD_RALT | KMOD_MODE)) != 0 && (modifiers & KMOD_LALT) == 0;
}

// Alt for keys that type characters: AltGr is left out, so its characters still arrive.
bool character_alt_held(std::uint16_t modifiers) {
  return (modifiers & KMOD_LALT) != 0;
}

bool character_ctrl_held(std::uint16_t modifiers) {
  return (modifiers & KMOD_CTRL) != 0 && !altgr_held(modifiers);
}

// A key in its four shift states, as a PC keyboard reports it. Alt wins over Ctrl, Ctrl over
// Shift; the locks change nothing.
struct ShiftStates {
  SDL_Keycode keycode;
  int plain, shift, ctrl, alt;
};

// clang-format off
constexpr auto kKeysWithoutText = std::to_array<ShiftStates>({
    {SDLK_RETURN,    13,        13,        10,        kNothing},
    {SDLK_KP_ENTER,  13,        13,        10,        kNothing},
    {SDLK_ESCAPE,    27,        27,        27,        ext(1)},
    {SDLK_BACKSPACE, 8,         8,         127,       ext(14)},
    {SDLK_TAB,       9,         ext(15),   ext(148),  ext(165)},
    {SDLK_F1,        ext(59),   ext(84),   ext(94),   ext(104)},
    {SDLK_F2,        ext(60),   ext(85),   ext(95),   ext(105)},
    {SDLK_F3,        ext(61),   ext(86),   ext(96),   ext(106)},
    {SDLK_F4,        ext(62),   ext(87),   ext(97),   ext(107)},
    {SDLK_F5,        ext(63),   ext(88),   ext(98),   ext(108)},
    {SDLK_F6,        ext(64),   ext(89),   ext(99),   ext(109)},
    {SDLK_F7,        ext(65),   ext(90),   ext(100),  ext(110)},
    {SDLK_F8,        ext(66),   ext(91),   ext(101),  ext(111)},
    {SDLK_F9,        ext(67),   ext(92),   ext(102),  ext(112)},
    {SDLK_F10,       ext(68),   ext(93),   ext(103),  ext(113)},
    {SDLK_F11,       ext(133),  ext(135),  ext(137),  ext(139)},
    {SDLK_F12,       ext(134),  ext(136),  ext(138),  ext(140)},
    {SDLK_HOME,      ext(71),   ext(71),   ext(119),  ext(151)},
    {SDLK_UP,        ext(72),   ext(72),   ext(141),  ext(152)},
    {SDLK_PAGEUP,    ext(73),   ext(73),   ext(132),  ext(153)},
    {SDLK_LEFT,      ext(75),   ext(75),   ext(115),  ext(155)},
    {SDLK_RIGHT,     ext(77),   ext(77),   ext(116),  ext(157)},
    {SDLK_END,       ext(79),   ext(79),   ext(117),  ext(159)},
    {SDLK_DOWN,      ext(80),   ext(80),   ext(145),  ext(160)},
    {SDLK_PAGEDOWN,  ext(81),   ext(81),   ext(118),  ext(161)},
    {SDLK_INSERT,    ext(82),   ext(82),   ext(146),  ext(162)},
    {SDLK_DELETE,    ext(83),   ext(83),   ext(147),  ext(163)},
});
// clang-format on

// With Num Lock off the keypad is a second set of cursor keys; with it on, it types digits.
constexpr auto kKeypadCursorKeys = std::to_array<std::pair<SDL_Keycode, SDL_Keycode>>({
    {SDLK_KP_7, SDLK_HOME},
    {SDLK_KP_8, SDLK_UP},
    {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},
    {SDLK_KP_1, SDLK_END},
    {SDLK_KP_2, SDLK_DOWN},
    {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
});

// PC scan codes of the letter keys, "a" to "z".
constexpr std::array<int, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                  36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                  31, 20, 22, 47, 17, 45, 21, 44};

std::optional<ShiftStates> keys_without_text(SDL_Keycode keycode, std::uint16_t modifiers) {
  if ((modifiers & KMOD_NUM) == 0) {
    for (const auto& [keypad, cursor_key] : kKeypadCursorKeys) {
      if (keycode == keypad) keycode = cursor_key;
    }
  }
  for (const ShiftStates& states : kKeysWithoutText) {
    if (states.keycode == keycode) return states;
  }
  return std::nullopt;
}

// The letter of a letter key in the user's layout; by position where the layout has no Latin
// letter there.
std::optional<int> letter_index(const KeyPress& press) {
  if (press.keycode >= SDLK_a && press.keycode <= SDLK_z) return press.keycode - SDLK_a;
  if (press.scancode >= SDL_SCANCODE_A && press.scancode <= SDL_SCANCODE_Z &&
      (press.keycode < 0x20 || press.keycode > 0x7E)) {
    return press.scancode - SDL_SCANCODE_A;
  }
  return std::nullopt;
}

// Alt with the top row: 1 to 9, 0, minus and equals are scan codes 120 to 131, by position.
std::optional<int> alt_top_row_code(std::int32_t scancode) {
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return 120 + scancode - SDL_SCANCODE_1;
  }
  if (scancode == SDL_SCANCODE_MINUS) return 130;
  if (scancode == SDL_SCANCODE_EQUALS) return 131;
  return std::nullopt;
}

// Ctrl with a character key: the control codes 1 to 26 for the letters, then Esc, FS and GS.
std::optional<int> ctrl_character_code(const KeyPress& press) {
  if (const std::optional<int> letter = letter_index(press)) return 1 + *letter;
  switch (press.keycode) {
    case SDLK_LEFTBRACKET:
      return 27;
    case SDLK_BACKSLASH:
      return 28;
    case SDLK_RIGHTBRACKET:
      return 29;
    default:
      return std::nullopt;
  }
}

KeyMeaning key_meaning(int code) {
  return {KeyMeaning::Kind::key, key_text_of(code)};
}

}  // namespace

KeyMeaning map_key_press(const KeyPress& press) {
  const std::uint16_t modifiers = press.modifiers;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;

  if (const std::optional<ShiftStates> states = keys_without_text(press.keycode, modifiers)) {
    if (alt && (states->keycode == SDLK_RETURN || states->keycode == SDLK_KP_ENTER)) {
      return {KeyMeaning::Kind::toggle_fullscreen, {}};
    }
    const int code = alt     ? states->alt
                     : ctrl  ? states->ctrl
                     : shift ? states->shift
                             : states->plain;
    if (code == kNothing) return {};
    return key_meaning(code);
  }

  if (character_alt_held(modifiers)) {
    if (const std::optional<int> letter = letter_index(press)) {
      return key_meaning(ext(kLetterScanCodes[*letter]));
    }
    if (const std::optional<int> code = alt_top_row_code(press.scancode))
      return key_meaning(ext(*code));
    return {};
  }
  if (character_ctrl_held(modifiers)) {
    if (const std::optional<int> code = ctrl_character_code(press)) return key_meaning(*code);
  }
  return {};
}

TypedText map_typed_text(std::string_view utf8, std::uint16_t modifiers) {
  TypedText typed;
  if (character_alt_held(modifiers) || character_ctrl_held(modifiers)) return typed;
  for (const char32_t character : decode_utf8(utf8)) {
    if (const std::optional<unsigned char> code = cp437_from_unicode(character)) {
      typed.keys.emplace_back(1, static_cast<char>(*code));
    } else {
      ++typed.dropped;
    }
  }
  return typed;
}

}  // namespace kerbwise
