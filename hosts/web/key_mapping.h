#pragma once

// What the web page's key events mean to the trainer: PC key texts from the browser's
// keyboard events and from text typed into the page's text field (a phone's own keyboard).
// Pure functions over plain values, so every key can be checked without a browser.

#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/pc/cp437.h"
#include "platform/key_text.h"
#include "platform/wait_hint.h"

namespace kerbwise {

// The modifier state of a browser key event, one bit each.
namespace browser_modifier {
inline constexpr std::uint8_t shift = 1;
inline constexpr std::uint8_t ctrl = 2;
inline constexpr std::uint8_t alt = 4;
inline constexpr std::uint8_t meta = 8;        // Command or the Windows key: the system's own
inline constexpr std::uint8_t alt_graph = 16;  // a shift of the layout, never Ctrl or Alt
}  // namespace browser_modifier

// A key press as the browser reports it: `key` is KeyboardEvent.key (the character the
// layout types, or a key name such as "Enter" or "ArrowLeft"), `code` is KeyboardEvent.code
// (the physical position, such as "KeyQ" or "Digit1").
struct BrowserKey {
  std::string_view key;
  std::string_view code;
  std::uint8_t modifiers = 0;
};

// Whether the browser may still act on the key (scroll, move the focus, open its own
// features). It may not for the keys the trainer acts on at its current wait; every other key
// stays the browser's, and its key text goes to the trainer as well, as on a PC.
enum class BrowserDefault { keep, prevent };

struct BrowserKeyMeaning {
  enum class Kind {
    none,               // not the trainer's: a modifier alone, a dead key, a system shortcut
    key,                // `key` goes to the trainer
    dropped,            // a character the 8-bit set lacks: not typed, the user hears a beep
    toggle_fullscreen,  // Alt+Enter: the page's business, never the trainer's
  };
  Kind kind = Kind::none;
  KeyText key;
  BrowserDefault browser_default = BrowserDefault::keep;
  friend bool operator==(const BrowserKeyMeaning&, const BrowserKeyMeaning&) = default;
};

// Enter, Esc, Backspace and Tab as their codes; function, cursor and editing keys and
// Alt+letters as PC extended keys in their four shift states; Ctrl+letters as control codes;
// a typed character as its code page 437 code. `wait` is the trainer's current wait, which
// says whether it acts on the key.
BrowserKeyMeaning map_browser_key(const BrowserKey& press, const WaitHint& wait);

// The KeyboardEvent.key name that map_browser_key, with no modifier held, turns into
// `key_text`: an on-screen key sends it through the same door as the keyboard. Empty for a
// key text no single key sends so.
std::string browser_key_name(std::string_view key_text);

// Text the page's text field received from an on-screen keyboard or an input method.
TypedText map_browser_text(std::string_view utf8);

}  // namespace kerbwise
