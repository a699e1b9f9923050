#pragma once

// What a PC keyboard sends for its keys that type no character, and for Alt with a letter or
// a key of the top row. Every host names its keys its own way and maps them onto these, so
// each code lives here once. Standard library and the key vocabulary only.

#include "platform/key_text.h"

namespace kerbwise {

// The keys that type no character. The keypad's Enter is Enter, and its cursor keys with Num
// Lock off are the cursor keys.
// clang-format off
enum class PcKey {
  enter, esc, backspace, tab,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, page_up, left, right, end, down, page_down, insert, del,
};
// clang-format on

// The shift key that decides what a key sends.
enum class ShiftState { plain, shift, ctrl, alt };

// The shift keys held, as the host counts them.
struct HeldShifts {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Alt wins over Ctrl, Ctrl over Shift; the locks change nothing.
constexpr ShiftState shift_state_of(HeldShifts held) {
  if (held.alt) return ShiftState::alt;
  if (held.ctrl) return ShiftState::ctrl;
  if (held.shift) return ShiftState::shift;
  return ShiftState::plain;
}

// The key text a PC sends for `key` in `state`: Enter, Esc, Backspace and Tab mostly as their
// codes, the rest as extended keys. Empty where it sends nothing (Alt+Enter).
KeyText pc_key_text(PcKey key, ShiftState state);

// Alt with the letter key `letter`, 0 for A to 25 for Z: the extended key of its scan code.
KeyText pc_alt_letter(int letter);

// Alt with the key at `position` of the top row, 0 to 11 for 1 to 9, 0, minus and equals.
KeyText pc_alt_top_row(int position);

}  // namespace kerbwise
