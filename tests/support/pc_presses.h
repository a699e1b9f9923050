#pragma once

// Key presses in the PC's terms, for the host key tables: each host's table shows which of its
// keys is which PC key, and takes what the PC sends for it from pc_key_meaning, where the codes
// are decided and checked once.

#include "hosts/pc/pc_keys.h"
#include "platform/key_text.h"

namespace kerbwise::testing {

inline constexpr HeldShifts kAltHeld{.alt = true};
inline constexpr HeldShifts kCtrlHeld{.ctrl = true};

// The letter key 0 (A) to 25 (Z), typing its small letter.
inline PcKeyPress pc_letter(int index, HeldShifts held) {
  return {.letter = index, .character = static_cast<char>('a' + index), .held = held};
}
// The key of the top row at `position` (0 for 1 to 11 for equals), typing `character`.
inline PcKeyPress pc_top_row(int position, char character, HeldShifts held) {
  return {.top_row = position, .character = character, .held = held};
}
// The key text the PC sends for `press`; empty where it sends none, which no table expects.
inline KeyText pc_sends(const PcKeyPress& press) {
  const PcKeyMeaning meaning = pc_key_meaning(press);
  return meaning.kind == PcKeyMeaning::Kind::key ? meaning.key : KeyText{};
}

}  // namespace kerbwise::testing
