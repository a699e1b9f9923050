#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/font.h"

namespace kerbwise {
namespace {

bool empty(const Glyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

// Printable ASCII, and the letters and symbols of the upper half: everything but box drawing,
// shades and blocks, the integral halves and the no-break space.
bool drawn(int code) {
  return (code >= 32 && code <= 126) || (code >= 128 && code <= 175) ||
         (code >= 224 && code <= 243) || (code >= 246 && code <= 254);
}

TEST(FontTest, HasGlyphExactlyForTheDrawnCodes) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(has_glyph(static_cast<unsigned char>(code)), drawn(code)) << code;
  }
}

TEST(FontTest, GlyphsAreDistinctAndVisible) {
  // Distinct glyphs are what lets a screen be read back as text.
  std::set<Glyph> seen;
  for (int code = 32; code < 256; ++code) {
    if (!drawn(code)) continue;
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of code " << code << " repeats";
    if (code != ' ') {
      EXPECT_FALSE(empty(glyph)) << code;
    }
  }
  EXPECT_TRUE(empty(glyph_for(' ')));
}

TEST(FontTest, GlyphsKeepClearOfTheRightColumnAndBottomRow) {
  // The blank right column and bottom row keep neighbouring characters apart; only descenders
  // reach down.
  const std::set<int> descenders = {
      ',', ';',          '_',          'g',          'j',          'p',          'q',
      'y', 0x80 /* Ç */, 0x87 /* ç */, 0x98 /* ÿ */, 0x9F /* ƒ */, 0xE6 /* µ */, 0xED /* φ */};
  for (int code = 0; code < 256; ++code) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    for (std::uint8_t row : glyph) EXPECT_EQ(row & 1, 0) << code;
    EXPECT_EQ(glyph[7] != 0, descenders.count(code) == 1) << code;
  }
}

TEST(FontTest, PlaceholderIsVisibleAndUnlikeAnyCharacter) {
  const Glyph& placeholder = placeholder_glyph();
  EXPECT_FALSE(empty(placeholder));
  for (int code = 32; code < 256; ++code) {
    if (drawn(code)) {
      EXPECT_NE(glyph_for(static_cast<unsigned char>(code)), placeholder) << code;
    }
  }
  for (int code : {0, 9, 31, 127, 176, 200, 219, 223, 244, 245, 255}) {
    EXPECT_EQ(&glyph_for(static_cast<unsigned char>(code)), &placeholder) << code;
  }
}

TEST(FontTest, SpotChecks) {
  // '-' is one bar across the middle; 'I' a serifed stem; the right column and bottom row stay
  // clear.
  EXPECT_EQ(glyph_for('-'), (Glyph{0, 0, 0, 0b01111100, 0, 0, 0, 0}));
  EXPECT_EQ(glyph_for('I'), (Glyph{0b00111000, 0b00010000, 0b00010000, 0b00010000, 0b00010000,
                                   0b00010000, 0b00111000, 0}));
  // An accented small letter is the plain letter under its accent: e with a diaeresis.
  const Glyph& e = glyph_for('e');
  const Glyph& e_diaeresis = glyph_for(0x89);
  EXPECT_EQ(e_diaeresis[0], 0b00101000);
  EXPECT_EQ(e_diaeresis[1], 0);
  EXPECT_TRUE(std::equal(e.begin() + 2, e.end(), e_diaeresis.begin() + 2));
}

}  // namespace
}  // namespace kerbwise
