/*
 * Turns a key press, described in PC terms, into the key text a program receives, or into a
 * verdict that the host handles it. A press of a key that types no character is looked up by key
 * and shift state in a constant table; a character key held with Ctrl or Alt gets its code by
 * arithmetic, a scan code table or a short switch. Both routes end in an empty text where nothing
 * is sent, which becomes the kind `none`. There is no mutable state, so calls are independent of
 * each other.
 */
#include "hosts/pc/pc_keys.h"

#include <array>
#include <cstddef>
#include <utility>

namespace kerbwise {

namespace {

// A key's code in the table below: a character code, or a PC scan code marked extended.
constexpr int kExtended = 0x100;
constexpr int ext(int scan_code) {
  return kExtended | scan_code;
}
constexpr int kNothing = -1;

KeyText key_text_of(int code) {
  // This test must come first: -1 has every bit set, the extended mark included, so the next line
  // would otherwise send extended code 255.
  if (code == kNothing) return {};
  if (code & kExtended) return extended_key(code & 0xFF);
  return KeyText(1, static_cast<char>(code));
}

// A key in its four shift states, as a PC keyboard sends it.
struct ShiftStates {
  // Used only by the compile-time order check; lookups go by row position.
  PcKey key;
  int plain, shift, ctrl, alt;
};

// clang-format off
constexpr auto kPcKeys = std::to_array<ShiftStates>({
    {PcKey::enter,     13,        13,        10,        kNothing},
    {PcKey::esc,       27,        27,        27,        ext(1)},
    {PcKey::backspace, 8,         8,         127,       ext(14)},
    {PcKey::tab,       9,         ext(15),   ext(148),  ext(165)},
    {PcKey::f1,        ext(59),   ext(84),   ext(94),   ext(104)},
    {PcKey::f2,        ext(60),   ext(85),   ext(95),   ext(105)},
    {PcKey::f3,        ext(61),   ext(86),   ext(96),   ext(106)},
    {PcKey::f4,        ext(62),   ext(87),   ext(97),   ext(107)},
    {PcKey::f5,        ext(63),   ext(88),   ext(98),   ext(108)},
    {PcKey::f6,        ext(64),   ext(89),   ext(99),   ext(109)},
    {PcKey::f7,        ext(65),   ext(90),   ext(100),  ext(110)},
    {PcKey::f8,        ext(66),   ext(91),   ext(101),  ext(111)},
    {PcKey::f9,        ext(67),   ext(92),   ext(102),  ext(112)},
    {PcKey::f10,       ext(68),   ext(93),   ext(103),  ext(113)},
    {PcKey::f11,       ext(133),  ext(135),  ext(137),  ext(139)},
    {PcKey::f12,       ext(134),  ext(136),  ext(138),  ext(140)},
    {PcKey::home,      ext(71),   ext(71),   ext(119),  ext(151)},
    {PcKey::up,        ext(72),   ext(72),   ext(141),  ext(152)},
    {PcKey::page_up,   ext(73),   ext(73),   ext(132),  ext(153)},
    {PcKey::left,      ext(75),   ext(75),   ext(115),  ext(155)},
    {PcKey::right,     ext(77),   ext(77),   ext(116),  ext(157)},
    {PcKey::end,       ext(79),   ext(79),   ext(117),  ext(159)},
    {PcKey::down,      ext(80),   ext(80),   ext(145),  ext(160)},
    {PcKey::page_down, ext(81),   ext(81),   ext(118),  ext(161)},
    {PcKey::insert,    ext(82),   ext(82),   ext(146),  ext(162)},
    {PcKey::del,       ext(83),   ext(83),   ext(147),  ext(163)},
});
// clang-format on

// The table is read by position: every key has its row, in the order of PcKey.
constexpr bool rows_in_key_order() {
  for (std::size_t row = 0; row < kPcKeys.size(); ++row) {
    if (kPcKeys[row].key != static_cast<PcKey>(row)) return false;
  }
  // The loop alone would accept a table cut short at the end. `del` stands for the last
  // enumerator, so a key added after it must be named here too.
  return kPcKeys.back().key == PcKey::del;
}
static_assert(rows_in_key_order(), "one row per PcKey, in the order of the enum");

// PC scan codes of the letter keys, "a" to "z".
constexpr std::array<int, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                  36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                  31, 20, 22, 47, 17, 45, 21, 44};

// Alt with the top row: 1 to 9, 0, minus and equals are scan codes 120 to 131.
constexpr int kAltTopRowFirstScanCode = 120;

}  // namespace

KeyText pc_key_text(PcKey key, ShiftState state) {
  // The index is unchecked and relies on the static_assert above. Shift+Tab reads row 3, finds 15
  // with the extended mark, and yields extended key 15.
  const ShiftStates& states = kPcKeys[static_cast<std::size_t>(key)];
  switch (state) {
    case ShiftState::plain:
      return key_text_of(states.plain);
    case ShiftState::shift:
      return key_text_of(states.shift);
    case ShiftState::ctrl:
      return key_text_of(states.ctrl);
    case ShiftState::alt:
      return key_text_of(states.alt);
  }
  return {};
}

PcKeyMeaning pc_key_meaning(const PcKeyPress& press) {
  const auto send = [](KeyText text) {
    if (text.empty()) return PcKeyMeaning{};
    return PcKeyMeaning{PcKeyMeaning::Kind::key, std::move(text)};
  };
  if (press.key) {
    // Caught before the table lookup, and whatever else is held, so Ctrl+Alt+Enter toggles too.
    if (press.held.alt && *press.key == PcKey::enter) {
      return {PcKeyMeaning::Kind::toggle_fullscreen, {}};
    }
    return send(pc_key_text(*press.key, shift_state_of(press.held)));
  }
  // Shift alone also leaves here. Past this line Ctrl or Alt is held and is not AltGr.
  if (!character_key_taken(press.held, press.alt_graph)) return {PcKeyMeaning::Kind::character, {}};

  if (press.held.alt) {
    if (press.letter && *press.letter >= 0 && *press.letter < 26) {
      // Alt+C is letter 2, scan code 46. Letters are tried before the top row, so a layout with a
      // letter there sends the letter's code.
      return send(extended_key(kLetterScanCodes[static_cast<std::size_t>(*press.letter)]));
    }
    if (press.top_row && *press.top_row >= 0 && *press.top_row < 12) {
      // Alt+0 is position 9, giving 120 + 9 = 129.
      return send(extended_key(kAltTopRowFirstScanCode + *press.top_row));
    }
    return {};
  }
  // Ctrl: the control codes 1 to 26 for the letters, then Esc, FS and GS.
  if (press.letter && *press.letter >= 0 && *press.letter < 26) {
    // Ctrl+C is 1 + 2 = 3. Ctrl+H gives 8 and Ctrl+M gives 13, the same texts as Backspace and
    // Enter.
    return send(KeyText(1, static_cast<char>(1 + *press.letter)));
  }
  switch (press.character) {
    case '[':
      return send(KeyText(1, 27));
    case '\\':
      return send(KeyText(1, 28));
    case ']':
      return send(KeyText(1, 29));
    default:
      return {};
  }
}

}  // namespace kerbwise
