#pragma once

// The PC's 8-bit character set, code page 437: the one table between the text a person types
// (Unicode, as the window system or a web page delivers it) and the 8-bit codes the trainer
// stores, wraps and draws. Every host that takes typed text goes through here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_text.h"

namespace kerbwise {

// The code page 437 code of a character a person may type, if the 8-bit set holds it:
// printable ASCII maps to itself, the upper half's letters and symbols to 128..255.
std::optional<unsigned char> cp437_from_unicode(char32_t code_point);

// Printed codes as UTF-8 text, for a host that reads the screen out: each code as the
// character it shows, 0 as a blank.
std::string utf8_from_cp437(std::span<const std::uint8_t> codes);

// The code points of UTF-8 text; a malformed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view utf8);

struct TypedText {
  std::vector<KeyText> keys;  // one key per character, in typing order
  int dropped = 0;            // characters the 8-bit set lacks; the user hears a beep
};

// Typed UTF-8 text as the keys of its characters; one the set lacks (a control character
// among them) is dropped and counted.
TypedText typed_keys(std::string_view utf8);

}  // namespace kerbwise
