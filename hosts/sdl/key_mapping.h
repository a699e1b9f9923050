#pragma once

// What the window's key events mean to the trainer: PC key texts from key presses and typed
// text. Pure functions over plain values, so every key can be checked without a window.

#include <cstdint>
#include <string_view>

#include "hosts/pc/cp437.h"
#include "platform/key_text.h"

namespace kerbwise {

// A key press as the window reports it, in SDL's values: the key code of the user's layout,
// the physical scan code and the modifier state (Shift, Ctrl, Alt, AltGr, the locks).
struct KeyPress {
  std::int32_t keycode = 0;
  std::int32_t scancode = 0;
  std::uint16_t modifiers = 0;
};

struct KeyMeaning {
  enum class Kind {
    none,               // not a key of its own; any character it types comes as text
    key,                // `key` goes to the program
    toggle_fullscreen,  // Alt+Enter: the window's business, never the program's
  };
  Kind kind = Kind::none;
  KeyText key;
  friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// Keys that type no character, and characters typed with Ctrl or Alt: Enter, Esc, Backspace
// and Tab as their codes, function and cursor keys and Alt+letters as PC extended keys,
// Ctrl+letters as control codes. Everything else is left to the text the press types.
KeyMeaning map_key_press(const KeyPress& press);

// The characters of a text input event as 8-bit codes, typed while `modifiers` were held; a
// character the PC's 8-bit set lacks, or a control character, is dropped. Dead keys and compose
// sequences arrive here as the character they make. Text typed with
// Ctrl or Alt held belongs to the key press instead and is ignored here; AltGr is a shift of
// the layout and its text counts.
TypedText map_typed_text(std::string_view utf8, std::uint16_t modifiers);

}  // namespace kerbwise
