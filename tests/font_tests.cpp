#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/font.h"

namespace kerbwise {
namespace {

bool empty(const Glyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(FontTest, HasGlyphExactlyForPrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(has_glyph(static_cast<unsigned char>(code)), code >= 32 && code <= 126) << code;
  }
}

TEST(FontTest, PrintableGlyphsAreDistinctAndVisible) {
  std::set<Glyph> seen;
  for (int code = 32; code <= 126; ++code) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    EXPECT_TRUE(seen.insert(glyph).second)
        << "glyph of '" << static_cast<char>(code) << "' repeats";
    if (code != ' ') {
      EXPECT_FALSE(empty(glyph)) << static_cast<char>(code);
    }
  }
  EXPECT_TRUE(empty(glyph_for(' ')));
}

TEST(FontTest, PlaceholderIsVisibleAndUnlikeAnyCharacter) {
  const Glyph& placeholder = placeholder_glyph();
  EXPECT_FALSE(empty(placeholder));
  for (int code = 32; code <= 126; ++code) {
    EXPECT_NE(glyph_for(static_cast<unsigned char>(code)), placeholder) << static_cast<char>(code);
  }
  for (int code : {0, 9, 31, 127, 128, 200, 255}) {
    EXPECT_EQ(&glyph_for(static_cast<unsigned char>(code)), &placeholder) << code;
  }
}

TEST(FontTest, SpotChecks) {
  // '-' is one bar across the middle; 'I' a serifed stem; the right column and bottom row stay
  // clear.
  EXPECT_EQ(glyph_for('-'), (Glyph{0, 0, 0, 0b01111100, 0, 0, 0, 0}));
  EXPECT_EQ(glyph_for('I'), (Glyph{0b00111000, 0b00010000, 0b00010000, 0b00010000, 0b00010000,
                                   0b00010000, 0b00111000, 0}));
}

}  // namespace
}  // namespace kerbwise
