#include "hosts/web/key_mapping.h"

#include <array>
#include <optional>
#include <string>

#include "platform/cp437.h"

namespace kerbwise {

namespace {

// A key's code in the table below: a character code, or a PC scan code marked extended.
constexpr int kExtended = 0x100;
constexpr int ext(int scan_code) {
  return kExtended | scan_code;
}
constexpr int kNothing = -1;

KeyText key_text_of(int code) {
  if (code & kExtended) return extended_key(code & 0xFF);
  return KeyText(1, static_cast<char>(code));
}

// A key that types no character, by its KeyboardEvent.key name, in its four shift states as a
// PC keyboard reports it. Alt wins over Ctrl, Ctrl over Shift. The browser already turns the
// keypad into cursor keys when Num Lock is off.
struct ShiftStates {
  std::string_view name;
  int plain, shift, ctrl, alt;
};

// clang-format off
constexpr auto kKeysWithoutText = std::to_array<ShiftStates>({
    {"Enter",      13,        13,        10,        kNothing},
    {"Escape",     27,        27,        27,        ext(1)},
    {"Backspace",  8,         8,         127,       ext(14)},
    {"Tab",        9,         ext(15),   ext(148),  ext(165)},
    {"F1",         ext(59),   ext(84),   ext(94),   ext(104)},
    {"F2",         ext(60),   ext(85),   ext(95),   ext(105)},
    {"F3",         ext(61),   ext(86),   ext(96),   ext(106)},
    {"F4",         ext(62),   ext(87),   ext(97),   ext(107)},
    {"F5",         ext(63),   ext(88),   ext(98),   ext(108)},
    {"F6",         ext(64),   ext(89),   ext(99),   ext(109)},
    {"F7",         ext(65),   ext(90),   ext(100),  ext(110)},
    {"F8",         ext(66),   ext(91),   ext(101),  ext(111)},
    {"F9",         ext(67),   ext(92),   ext(102),  ext(112)},
    {"F10",        ext(68),   ext(93),   ext(103),  ext(113)},
    {"F11",        ext(133),  ext(135),  ext(137),  ext(139)},
    {"F12",        ext(134),  ext(136),  ext(138),  ext(140)},
    {"Home",       ext(71),   ext(71),   ext(119),  ext(151)},
    {"ArrowUp",    ext(72),   ext(72),   ext(141),  ext(152)},
    {"PageUp",     ext(73),   ext(73),   ext(132),  ext(153)},
    {"ArrowLeft",  ext(75),   ext(75),   ext(115),  ext(155)},
    {"ArrowRight", ext(77),   ext(77),   ext(116),  ext(157)},
    {"End",        ext(79),   ext(79),   ext(117),  ext(159)},
    {"ArrowDown",  ext(80),   ext(80),   ext(145),  ext(160)},
    {"PageDown",   ext(81),   ext(81),   ext(118),  ext(161)},
    {"Insert",     ext(82),   ext(82),   ext(146),  ext(162)},
    {"Delete",     ext(83),   ext(83),   ext(147),  ext(163)},
});
// clang-format on

// PC scan codes of the letter keys, "a" to "z".
constexpr std::array<int, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                  36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                  31, 20, 22, 47, 17, 45, 21, 44};

// The key texts the trainer acts on somewhere: the line editor's keys, the answers and menu
// choices (any character), Esc and F2. The browser must not take these for itself.
bool trainer_acts_on(const KeyText& key) {
  if (const std::optional<int> scan_code = scan_code_of(key)) {
    switch (*scan_code) {
      case scan::home:
      case scan::up:
      case scan::left:
      case scan::right:
      case scan::end:
      case scan::down:
      case scan::insert:
      case scan::del:
      case scan::ctrl_left:
      case scan::ctrl_right:
      case scan::ctrl_end:
        return true;
      default:
        return is_f2(key);
    }
  }
  if (key.size() != 1) return false;
  const auto code = static_cast<unsigned char>(key[0]);
  return code == key::backspace || code == key::tab || code == key::enter || code == key::esc ||
         (code >= 0x20 && code != 0x7F);
}

BrowserKeyMeaning meaning_of(int code) {
  KeyText key = key_text_of(code);
  const BrowserDefault browser_default =
      trainer_acts_on(key) ? BrowserDefault::prevent : BrowserDefault::keep;
  return {BrowserKeyMeaning::Kind::key, std::move(key), browser_default};
}

std::optional<ShiftStates> key_without_text(std::string_view name) {
  for (const ShiftStates& states : kKeysWithoutText) {
    if (states.name == name) return states;
  }
  return std::nullopt;
}

// The one character `key` names, if it names a single character.
std::optional<char32_t> single_character(std::string_view key) {
  const std::u32string characters = decode_utf8(key);
  if (characters.size() != 1) return std::nullopt;
  return characters[0];
}

// The letter of a letter key in the user's layout; by position where the layout has no Latin
// letter there.
std::optional<int> letter_index(const BrowserKey& press) {
  if (const std::optional<char32_t> character = single_character(press.key)) {
    if (*character >= U'a' && *character <= U'z') return static_cast<int>(*character - U'a');
    if (*character >= U'A' && *character <= U'Z') return static_cast<int>(*character - U'A');
  }
  if (press.code.size() == 4 && press.code.starts_with("Key") && press.code[3] >= 'A' &&
      press.code[3] <= 'Z') {
    return press.code[3] - 'A';
  }
  return std::nullopt;
}

// Alt with the top row: 1 to 9, 0, minus and equals are scan codes 120 to 131, by position.
std::optional<int> alt_top_row_code(std::string_view code) {
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5] == '0' ? 129 : 120 + (code[5] - '1');
  }
  if (code == "Minus") return 130;
  if (code == "Equal") return 131;
  return std::nullopt;
}

// Ctrl with a character key: the control codes 1 to 26 for the letters, then Esc, FS and GS.
std::optional<int> ctrl_character_code(const BrowserKey& press) {
  if (const std::optional<int> letter = letter_index(press)) return 1 + *letter;
  if (press.key == "[") return 27;
  if (press.key == "\\") return 28;
  if (press.key == "]") return 29;
  return std::nullopt;
}

}  // namespace

BrowserKeyMeaning map_browser_key(const BrowserKey& press) {
  namespace held = browser_modifier;
  const bool alt_graph = (press.modifiers & held::alt_graph) != 0;
  // AltGr reaches the page as Ctrl and Alt on some systems; it only shifts the layout.
  const bool alt_held = (press.modifiers & held::alt) != 0 && !alt_graph;
  const bool ctrl_held = (press.modifiers & held::ctrl) != 0 && !alt_graph;
  const bool shift_held = (press.modifiers & held::shift) != 0;
  if ((press.modifiers & held::meta) != 0) return {};

  if (const std::optional<ShiftStates> states = key_without_text(press.key)) {
    if ((press.modifiers & held::alt) != 0 && states->name == "Enter") {
      return {BrowserKeyMeaning::Kind::toggle_fullscreen, {}, BrowserDefault::prevent};
    }
    const int code = alt_held     ? states->alt
                     : ctrl_held  ? states->ctrl
                     : shift_held ? states->shift
                                  : states->plain;
    if (code == kNothing) return {};
    return meaning_of(code);
  }

  if (alt_held) {
    if (const std::optional<int> letter = letter_index(press)) {
      return meaning_of(ext(kLetterScanCodes[static_cast<std::size_t>(*letter)]));
    }
    if (const std::optional<int> code = alt_top_row_code(press.code)) return meaning_of(ext(*code));
    return {};
  }
  if (ctrl_held) {
    if (const std::optional<int> code = ctrl_character_code(press)) return meaning_of(*code);
    return {};
  }

  // Anything else that names one character types it; longer names ("Shift", "Dead",
  // "Unidentified", "Process") are keys without a character of their own.
  const std::optional<char32_t> character = single_character(press.key);
  if (!character) return {};
  if (const std::optional<unsigned char> code = cp437_from_unicode(*character)) {
    return meaning_of(*code);
  }
  return {BrowserKeyMeaning::Kind::dropped, {}, BrowserDefault::prevent};
}

BrowserText map_browser_text(std::string_view utf8) {
  BrowserText typed;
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
