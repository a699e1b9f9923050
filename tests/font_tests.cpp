#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "drawing/font.h"
#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "tests/support/screen_reading.h"

namespace kerbwise {
namespace {

bool empty(const Glyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

int lit_pixels(const Glyph& glyph) {
  int count = 0;
  for (std::uint8_t row : glyph) count += std::popcount(row);
  return count;
}

// Codes 0 and 255 hold no character; every other code of the 8-bit set is drawn.
bool drawn(int code) {
  return code >= 1 && code <= 254;
}

// Shades, box drawing and blocks, and the integral's halves: they join the cells around them.
bool joins_neighbours(int code) {
  return (code >= 176 && code <= 223) || code == 244 || code == 245;
}

TEST(FontTest, HasGlyphForEveryCodeButTheTwoThatHoldNoCharacter) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(has_glyph(static_cast<unsigned char>(code)), drawn(code)) << code;
  }
}

TEST(FontTest, GlyphsAreDistinctAndVisible) {
  // Distinct glyphs are what lets a screen be read back as text.
  std::set<Glyph> seen;
  for (int code = 1; code < 256; ++code) {
    if (!drawn(code)) continue;
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of code " << code << " repeats";
    if (code != ' ') {
      EXPECT_FALSE(empty(glyph)) << code;
    }
  }
  EXPECT_TRUE(empty(glyph_for(' ')));
}

TEST(FontTest, CharactersKeepClearOfTheRightColumnAndBottomRow) {
  // The blank right column and bottom row keep neighbouring characters apart; only descenders
  // reach down.
  const std::set<int> descenders = {
      ',', ';',          '_',          'g',          'j',          'p',          'q',
      'y', 0x80 /* Ç */, 0x87 /* ç */, 0x98 /* ÿ */, 0x9F /* ƒ */, 0xE6 /* µ */, 0xED /* φ */};
  for (int code = 0; code < 256; ++code) {
    if (joins_neighbours(code)) continue;
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    for (std::uint8_t row : glyph) EXPECT_EQ(row & 1, 0) << code;
    EXPECT_EQ(glyph[7] != 0, descenders.count(code) == 1) << code;
  }
}

TEST(FontTest, PlaceholderIsVisibleAndUnlikeAnyCharacter) {
  const Glyph& placeholder = placeholder_glyph();
  EXPECT_FALSE(empty(placeholder));
  for (int code = 1; code <= 254; ++code) {
    EXPECT_NE(glyph_for(static_cast<unsigned char>(code)), placeholder) << code;
  }
  for (int code : {0, 255}) {
    EXPECT_EQ(&glyph_for(static_cast<unsigned char>(code)), &placeholder) << code;
  }
}

// --- A page of every group, printed through the text layer ----------------------------------

struct TextPage {
  TextPage() { screen.set_graphics_mode(); }
  void print(int row, std::string_view text) {
    screen.locate(row, 1);
    screen.print_text(text, LineEnding::stay);
  }
  const Page& page() const { return screen.page(0); }
  Glyph cell(int row, int column) const {
    Glyph glyph{};
    for (int dy = 0; dy < kCellSize; ++dy) {
      for (int dx = 0; dx < kCellSize; ++dx) {
        const int x = (column - 1) * kCellSize + dx;
        const int y = (row - 1) * kCellSize + dy;
        if (page()[y * kPageWidth + x] != 0) glyph[dy] |= static_cast<std::uint8_t>(0x80 >> dx);
      }
    }
    return glyph;
  }

  HeadlessHost host;
  Screen screen{host};
};

struct GlyphGroup {
  const char* name;
  std::string text;  // as the 8-bit codes the trainer stores
};

std::string codes(int first, int last) {
  std::string text;
  for (int code = first; code <= last; ++code) text += static_cast<char>(code);
  return text;
}

const std::vector<GlyphGroup> kGroups = {
    {"capitals", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"small letters", "abcdefghijklmnopqrstuvwxyz"},
    {"digits", "0123456789"},
    {"punctuation", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
    {"accented letters", codes(0x80, 0x9A) + codes(0xA0, 0xA5)},
    {"currency, ordinals and marks", codes(0x9B, 0x9F) + codes(0xA6, 0xAF)},
    {"Greek and mathematics", codes(0xE0, 0xFE)},
    {"box drawing", codes(0xB3, 0xDA)},
    {"shades and blocks", codes(0xB0, 0xB2) + codes(0xDB, 0xDF)},
    {"pictures", codes(1, 31) + "\x7F"},
};

// Every group, printed on a row of its own, reads back as printed: each glyph is told apart
// from every other, whatever row it was printed on.
TEST(FontPage, EveryGroupReadsBackAsPrinted) {
  TextPage text;
  int row = 1;
  for (const GlyphGroup& group : kGroups) {
    for (std::size_t start = 0; start < group.text.size(); start += 40) {
      const std::string part = group.text.substr(start, 40);
      text.print(row, part);
      EXPECT_EQ(testing::text_row(text.page(), kPageWidth, row), part) << group.name;
      ++row;
    }
  }
}

// A letter as its accented capital shows it.
struct AccentedLetter {
  unsigned char code;
  char plain;
};

TEST(FontPage, AccentedLettersKeepTheirAccentInsideTheCell) {
  // Printed under a row of capitals and over one, an accented capital keeps its accent in its
  // own top row, apart from the letters above, and stands on the line like its plain capital.
  TextPage text;
  const std::vector<AccentedLetter> capitals = {{0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'},
                                                {0x99, 'O'}, {0x9A, 'U'}, {0xA5, 'N'}};
  std::string line;
  for (const AccentedLetter& capital : capitals) line += static_cast<char>(capital.code);
  text.print(1, "HHHHHH");
  text.print(2, line);
  text.print(3, "HHHHHH");
  for (std::size_t i = 0; i < capitals.size(); ++i) {
    const int column = static_cast<int>(i) + 1;
    const Glyph glyph = text.cell(2, column);
    const Glyph& plain = glyph_for(static_cast<unsigned char>(capitals[i].plain));
    EXPECT_NE(glyph[0], 0) << "no accent in the top row of code " << int(capitals[i].code);
    EXPECT_EQ(glyph[6] != 0, plain[6] != 0) << int(capitals[i].code);
    EXPECT_EQ(glyph[7], 0) << int(capitals[i].code);
    EXPECT_NE(glyph, plain) << int(capitals[i].code);
    // The rows around it are untouched: the accent stays in its cell.
    EXPECT_EQ(text.cell(1, column), glyph_for('H'));
    EXPECT_EQ(text.cell(3, column), glyph_for('H'));
  }
  // The cedilla goes below instead, in the bottom row, under the whole plain C.
  const Glyph& c_cedilla = glyph_for(0x80);
  const Glyph& c = glyph_for('C');
  EXPECT_TRUE(std::equal(c.begin(), c.begin() + 7, c_cedilla.begin()));
  EXPECT_NE(c_cedilla[7], 0);
}

// An accented small letter reads as its plain letter: below the accent it is the plain letter
// row for row, and the accent stands in the rows above the letter's body.
TEST(FontPage, AccentedSmallLettersAreThePlainLetterUnderTheirAccent) {
  TextPage text;
  const std::vector<AccentedLetter> letters = {
      {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'},
      {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'},
      {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'}, {0x97, 'u'}, {0x98, 'y'},
      {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'}};
  std::string accented, plain;
  for (const AccentedLetter& letter : letters) {
    accented += static_cast<char>(letter.code);
    plain += letter.plain;
  }
  text.print(1, accented);
  text.print(2, plain);
  constexpr int kBody = 2;  // the first row of a small letter's body, under its dot or accent
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int column = static_cast<int>(i) + 1;
    const Glyph letter = text.cell(1, column);
    const Glyph base = text.cell(2, column);
    const int code = letters[i].code;
    EXPECT_TRUE(std::equal(letter.begin() + kBody, letter.end(), base.begin() + kBody)) << code;
    EXPECT_TRUE(std::any_of(letter.begin(), letter.begin() + kBody, [](auto row) { return row; }))
        << "no accent over code " << code;
    EXPECT_NE(letter, base) << code;
  }
}

// Characters whose shape is symmetric are drawn so, the left half the mirror of the right: a
// capital I with its stem centred between its serifs, an O that is round on both sides.
TEST(FontPage, SymmetricCharactersAreDrawnSymmetric) {
  TextPage text;
  const std::string symmetric = "!#*+-.8:=AHIMOTUVWXY^_ovwx|";
  text.print(1, symmetric);
  for (std::size_t i = 0; i < symmetric.size(); ++i) {
    const Glyph glyph = text.cell(1, static_cast<int>(i) + 1);
    int left = kCellSize, right = -1;
    for (const std::uint8_t row : glyph) {
      for (int x = 0; x < kCellSize; ++x) {
        if (row & (0x80 >> x)) left = std::min(left, x), right = std::max(right, x);
      }
    }
    for (int y = 0; y < kCellSize; ++y) {
      for (int x = left; x <= right; ++x) {
        const bool lit = glyph[y] & (0x80 >> x);
        const bool mirror = glyph[y] & (0x80 >> (left + right - x));
        EXPECT_EQ(lit, mirror) << "'" << symmetric[i] << "' row " << y << " column " << x;
      }
    }
  }
  // A dash is one bar across the middle of the cell.
  text.print(2, "-");
  const Glyph dash = text.cell(2, 1);
  for (int y = 0; y < kCellSize; ++y) EXPECT_EQ(dash[y] != 0, y == 3) << "dash row " << y;
}

// Four frames, one of each line style, every box drawing code among them; a blank between.
const std::vector<std::string> kFrames = {
    "\xC9\xCD\xCD\xCB\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xBF \xD5\xCD\xCD\xD1\xCD\xB8 "
    "\xD6\xC4\xC4\xD2\xC4\xB7",
    "\xBA  \xBA \xBA \xB3  \xB3 \xB3 \xB3  \xB3 \xB3 \xBA  \xBA \xBA",
    "\xCC\xCD\xCD\xCE\xCD\xB9 \xC3\xC4\xC4\xC5\xC4\xB4 \xC6\xCD\xCD\xD8\xCD\xB5 "
    "\xC7\xC4\xC4\xD7\xC4\xB6",
    "\xBA  \xBA \xBA \xB3  \xB3 \xB3 \xB3  \xB3 \xB3 \xBA  \xBA \xBA",
    "\xC8\xCD\xCD\xCA\xCD\xBC \xC0\xC4\xC4\xC1\xC4\xD9 \xD4\xCD\xCD\xCF\xCD\xBE "
    "\xD3\xC4\xC4\xD0\xC4\xBD",
};

bool is_box(unsigned char code) {
  return code >= 0xB3 && code <= 0xDA;
}

TEST(FontPage, BoxLinesMeetAcrossCells) {
  // In these frames two box glyphs side by side, or one above the other, are always joined, and
  // a box glyph never reaches towards a blank. So across every cell boundary the two edges
  // facing each other are the same pixels: lit where both cells are box glyphs, blank where
  // either is not.
  TextPage text;
  const int first_row = 2;  // a blank row above the frames, and a blank column left of them
  std::set<unsigned char> used;
  for (std::size_t i = 0; i < kFrames.size(); ++i) {
    text.screen.locate(first_row + static_cast<int>(i), 2);
    text.screen.print_text(kFrames[i], LineEnding::stay);
    for (char c : kFrames[i]) used.insert(static_cast<unsigned char>(c));
  }
  for (unsigned char code = 0xB3; code <= 0xDA; ++code)
    EXPECT_EQ(used.count(code), 1u) << int(code);

  const auto code_at = [&](int row, int column) -> unsigned char {
    const int r = row - first_row;
    const int c = column - 2;
    if (r < 0 || r >= static_cast<int>(kFrames.size()) || c < 0 ||
        c >= static_cast<int>(kFrames[r].size()))
      return ' ';
    return static_cast<unsigned char>(kFrames[r][c]);
  };
  const int last_row = first_row + static_cast<int>(kFrames.size());
  const int last_column = 2 + static_cast<int>(kFrames[0].size());
  for (int row = first_row - 1; row <= last_row; ++row) {
    for (int column = 1; column <= last_column; ++column) {
      const Glyph here = text.cell(row, column);
      const Glyph right = text.cell(row, column + 1);
      const Glyph below = text.cell(row + 1, column);
      const bool joined_right = is_box(code_at(row, column)) && is_box(code_at(row, column + 1));
      const bool joined_below = is_box(code_at(row, column)) && is_box(code_at(row + 1, column));
      std::uint8_t right_edge = 0;  // bit r: row r of the right column, or of the next left one
      std::uint8_t next_left_edge = 0;
      for (int r = 0; r < kCellSize; ++r) {
        right_edge |= static_cast<std::uint8_t>((here[r] & 1) << r);
        next_left_edge |= static_cast<std::uint8_t>(((right[r] >> 7) & 1) << r);
      }
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
      EXPECT_EQ(right_edge, next_left_edge) << where;
      EXPECT_EQ(right_edge != 0, joined_right) << where;
      EXPECT_EQ(here[7], below[0]) << where;
      EXPECT_EQ(here[7] != 0, joined_below) << where;
    }
  }
}

TEST(FontPage, ShadesAndBlocksFillTheCellTheyStandFor) {
  // Light, medium and dark shades darken in that order towards the full block; the half blocks
  // are the halves of the full block, each half lit entirely.
  const auto glyph = [](int code) { return glyph_for(static_cast<unsigned char>(code)); };
  EXPECT_LT(lit_pixels(glyph(0xB0)), lit_pixels(glyph(0xB1)));
  EXPECT_LT(lit_pixels(glyph(0xB1)), lit_pixels(glyph(0xB2)));
  EXPECT_LT(lit_pixels(glyph(0xB2)), lit_pixels(glyph(0xDB)));
  EXPECT_EQ(lit_pixels(glyph(0xDB)), 64);
  const Glyph top = glyph(0xDF), bottom = glyph(0xDC), left = glyph(0xDD), right = glyph(0xDE);
  EXPECT_EQ(lit_pixels(top), 32);
  EXPECT_EQ(lit_pixels(left), 32);
  for (int r = 0; r < kCellSize; ++r) {
    EXPECT_EQ(top[r] | bottom[r], 0xFF) << r;
    EXPECT_EQ(top[r] & bottom[r], 0) << r;
    EXPECT_EQ(left[r] | right[r], 0xFF) << r;
    EXPECT_EQ(left[r] & right[r], 0) << r;
  }
  // The integral's halves, one above the other, make one unbroken stroke.
  EXPECT_NE(glyph(0xF4)[7] & glyph(0xF5)[0], 0);
}

}  // namespace
}  // namespace kerbwise
