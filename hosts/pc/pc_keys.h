#pragma once

// What a PC keyboard sends for a key press: its keys that type no character in their four
// shift states, Alt with a letter or a key of the top row, Ctrl with a character key, and
// Alt+Enter. Every host names its keys its own way and describes a press in these terms
// (PcKeyPress); pc_key_meaning decides the rest, so each rule and code lives here once.
// Standard library and the key vocabulary only.

#include <optional>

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

// One key press as a host describes it, in the PC's terms.
struct PcKeyPress {
  // The key, when it is one that types no character.
  std::optional<PcKey> key{};
  // A letter key: 0 for A to 25 for Z, the letter of the user's layout or, where the layout has
  // no Latin letter on the key, the letter at its position.
  std::optional<int> letter{};
  // A key of the top row by its position: 0 to 11 for 1 to 9, 0, minus and equals.
  std::optional<int> top_row{};
  // The ASCII character the key types in the user's layout, 0 if none; with Ctrl, "[", "\"
  // and "]" send codes of their own.
  char character = 0;
  // Shift, Ctrl and Alt as held: the right Alt is Alt.
  HeldShifts held{};
  // The Ctrl and Alt held are, or may be, AltGr: a shift of the layout, which types characters
  // such as "@" and "{". A key that types a character then takes no Ctrl or Alt from them; a
  // key that types none still does, as the PC counts AltGr as its right Alt.
  bool alt_graph = false;
};

struct PcKeyMeaning {
  enum class Kind {
    none,               // the PC sends nothing for it (Alt+comma, Ctrl+1, a modifier alone)
    key,                // `key` goes to the program
    character,          // no Ctrl or Alt applies: the key types its character, as the host has it
    toggle_fullscreen,  // Alt+Enter: the host's business, never the program's
  };
  Kind kind = Kind::none;
  KeyText key;
  friend bool operator==(const PcKeyMeaning&, const PcKeyMeaning&) = default;
};

// What the PC sends for `press`: Enter, Esc, Backspace and Tab mostly as their codes, function
// and cursor keys and Alt with a letter or top-row key as extended keys, Ctrl with a letter
// or "[", "\" and "]" as the control codes 1 to 29.
PcKeyMeaning pc_key_meaning(const PcKeyPress& press);

// Whether Ctrl or Alt make a press of a character key a key of its own instead of the
// character it types; text typed meanwhile belongs to that key.
constexpr bool character_key_taken(HeldShifts held, bool alt_graph) {
  return (held.ctrl || held.alt) && !alt_graph;
}

}  // namespace kerbwise
