#pragma once

// The 8×8 font of the text layer.

#include <array>
#include <cstdint>

namespace kerbwise {

// Eight rows, top first; in each row the most significant bit is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// True when the font has a glyph of its own for `code`.
bool has_glyph(unsigned char code);

// The glyph of `code`; a character the font lacks shows the placeholder glyph.
const Glyph& glyph_for(unsigned char code);

// What a character the font lacks looks like: visible, and like no character of the font.
const Glyph& placeholder_glyph();

}  // namespace kerbwise
