/*
 * Checks what Screen does with text: where it lands, wraps and scrolls, how numbers are spelled,
 * and which pixels a cell receives. Each test gets a fresh screen in graphics mode from the
 * fixture and prints on it. The result is then read back from the page's pixels as text rows, or
 * compared directly as pixels or as the cursor's position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "tests/support/screen_reading.h"

namespace kerbwise {
namespace {

using ::kerbwise::testing::text_rows;

class TextTest : public ::testing::Test {
 protected:
  TextTest() { screen.set_graphics_mode(); }
  // Reads whichever page is active at the call. Index 0 is row 1, and trailing blanks are gone.
  std::vector<std::string> rows() const { return text_rows(screen.page(screen.active_page())); }

  // Must stay above the screen, whose initializer takes it: members are built in the order they
  // are declared.
  HeadlessHost host;
  Screen screen{host};
};

struct ItemCase {
  int length;
  TextCursor item_start;
};
// GoogleTest finds this by its name and argument type, and uses it to describe a failing case.
void PrintTo(const ItemCase& c, std::ostream* out) {
  *out << c.length << " characters from row " << c.item_start.row << ", column "
       << c.item_start.column;
}

class ItemAfterVerdictTest : public TextTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemAfterVerdictTest, StartsOnTheNextRowOnlyWhenItDoesNotFit) {
  screen.print_text("", LineEnding::new_line);
  screen.print_text(" GOT IT RIGHT ", LineEnding::stay);
  // The verdict's 14 characters fill columns 1 to 14. The expected starts all rest on this
  // position, so the case stops here if it is wrong.
  ASSERT_EQ(screen.cursor(), (TextCursor{2, 15}));
  const std::string name(GetParam().length, 'N');
  screen.print_text(name, LineEnding::new_line);
  const TextCursor start = GetParam().item_start;
  // Rows and columns count from 1, string indexes from 0. Comparing the rest of the row also shows
  // that nothing follows the item.
  EXPECT_EQ(rows()[start.row - 1].substr(start.column - 1), name);
}

// Columns 15 to 40 hold 26 characters, so 26 is the longest item that stays on row 2 and 27 the
// shortest that moves to row 3.
INSTANTIATE_TEST_SUITE_P(Lengths, ItemAfterVerdictTest,
                         ::testing::Values(ItemCase{26, {2, 15}}, ItemCase{27, {3, 1}},
                                           ItemCase{1, {2, 15}}),
                         [](const auto& param_info) {
                           return "length" + std::to_string(param_info.param.length);
                         });

// The first 40 characters fill row 1 and the other 5 go to row 2, so the line ending leads to row
// 3.
TEST_F(TextTest, LongTextWrapsAfterColumnForty) {
  screen.print_text(std::string(45, 'W'), LineEnding::new_line);
  screen.print_text("next", LineEnding::new_line);
  EXPECT_EQ(rows()[0], std::string(40, 'W'));
  EXPECT_EQ(rows()[1], "WWWWW");
  EXPECT_EQ(rows()[2], "next");
}

// Filling the last column and ending the line must together count as one move down; counted twice,
// they would put the second text on row 3.
TEST_F(TextTest, AFullRowThenNewLineGoesDownOneRow) {
  screen.print_text(std::string(40, 'F'), LineEnding::new_line);
  screen.print_text("after", LineEnding::stay);
  EXPECT_EQ(rows()[1], "after");
}

// The scroll drops "top", lifts "last" from row 24 to row 23 and leaves row 24 blank for the
// cursor. Row 25 takes no part, so "bottom" stays.
TEST_F(TextTest, NewLineFromRowTwentyFourScrollsRowsOneToTwentyFour) {
  screen.print_text("top", LineEnding::new_line);
  screen.locate(25, 1);
  screen.print_text("bottom", LineEnding::stay);
  screen.locate(24, 1);
  screen.print_text("last", LineEnding::new_line);
  EXPECT_EQ(screen.cursor(), (TextCursor{24, 1}));
  const auto text = rows();
  EXPECT_EQ(text[0], "");
  EXPECT_EQ(text[22], "last");
  EXPECT_EQ(text[23], "");
  EXPECT_EQ(text[24], "bottom");
}

// Two ties show the rounding: 12345665 lies halfway between 1.234566E+07 and 1.234567E+07 and
// takes the even 6, while 12345675 goes up to the even 8.
TEST_F(TextTest, NumberFormat) {
  // Past 7 digits the text is what printf's "%.6E" made of the value as a double, trailing
  // zeros dropped: ties go to the even digit, and past 2^53 the double's own rounding counts
  // (...001 below is a tie once it is a double).
  const std::pair<long long, std::string> cases[] = {
      {25, " 25 "},
      {0, " 0 "},
      {-7, "-7 "},
      {1234567, " 1234567 "},
      {9999999, " 9999999 "},
      {-9999999, "-9999999 "},
      {12345678, " 1.234568E+07 "},
      {-12345678, "-1.234568E+07 "},
      {10000000, " 1E+07 "},
      {10000005, " 1E+07 "},
      {10000015, " 1.000002E+07 "},
      {12345665, " 1.234566E+07 "},
      {12345675, " 1.234568E+07 "},
      {12345685, " 1.234568E+07 "},
      {99999994, " 9.999999E+07 "},
      {99999995, " 1E+08 "},
      {100000050, " 1E+08 "},
      {123456750000, " 1.234568E+11 "},
      {9007199254740993, " 9.007199E+15 "},
      {12345665000000000, " 1.234566E+16 "},
      {12345665000000001, " 1.234566E+16 "},
      {12345675000000001, " 1.234568E+16 "},
      {18014398509481985, " 1.80144E+16 "},
      {1000000000000000000, " 1E+18 "},
      {9223372036854775807, " 9.223372E+18 "},
      {std::numeric_limits<long long>::min(), "-9.223372E+18 "},
  };
  for (const auto& [value, expected] : cases) {
    screen.clear_screen();
    // The brackets make the number's own blanks visible: without the closing one, its trailing
    // blank would be dropped when the row is read.
    screen.print_text("<", LineEnding::stay);
    screen.print_number(value);
    screen.print_text(">", LineEnding::stay);
    EXPECT_EQ(rows()[0], "<" + expected + ">") << value;
  }
}

TEST_F(TextTest, TabToMovesRightOrToTheNextRow) {
  screen.tab_to(15);
  EXPECT_EQ(screen.cursor(), (TextCursor{1, 15}));
  screen.print_text("KERBWISE", LineEnding::stay);
  // The eight letters from column 15 leave the cursor at column 23, already past the target, so
  // the same column is taken on the next row.
  screen.tab_to(15);
  EXPECT_EQ(screen.cursor(), (TextCursor{2, 15}));
}

TEST_F(TextTest, ACharacterReplacesItsWholeCell) {
  // Colours the first two cells beforehand, so that any pixel the printing fails to overwrite
  // still shows as 4. The blank must clear its cell just as the letter does.
  screen.filled_box(0, 0, 15, 7, 4);
  screen.print_text(" I", LineEnding::stay);
  const Page& page = screen.page(0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int colour = page[y * kPageWidth + x];
      EXPECT_TRUE(colour == 0 || colour == 15) << x << "," << y;
      if (x < 8) {
        EXPECT_EQ(colour, 0);
      }
    }
  }
  EXPECT_EQ(page[0 * kPageWidth + 16], 0);
}

TEST_F(TextTest, CharactersWithoutAGlyphShowThePlaceholder) {
  // Codes 0 and 255 (the no-break space) hold no character; ë after them has its glyph.
  screen.print_text(std::string{'A', '\0', static_cast<char>(0xFF), static_cast<char>(0x89)},
                    LineEnding::stay);
  // Each of the two codes still takes up a cell, which reads back as '#', so the last character
  // lands in column 4.
  EXPECT_EQ(rows()[0], "A##\x89");
}

TEST_F(TextTest, EditCursorIsABoldUnderlineThatItsCharacterTakesAway) {
  // Two pixel rows high, as bold as the letters, across the seven columns a character uses; the
  // blank right column still keeps it apart from the next cell.
  screen.print_text("ab", LineEnding::stay);
  // A copy, unlike the reference below, which follows all later drawing on the page.
  const Page before = screen.page(0);
  screen.draw_edit_cursor({1, 3});
  const Page& page = screen.page(0);
  for (int y = 0; y < kCellSize; ++y) {
    for (int x = 2 * kCellSize; x < 3 * kCellSize + 1; ++x) {
      const bool bar = y >= kCellSize - 2 && x < 3 * kCellSize - 1;
      EXPECT_EQ(page[y * kPageWidth + x], bar ? 15 : 0) << x << "," << y;
    }
  }
  // On a character it covers the bottom rows only; printing the character again restores it.
  screen.draw_edit_cursor({1, 1});
  EXPECT_TRUE(
      std::equal(page.begin(), page.begin() + (kCellSize - 2) * kPageWidth, before.begin()));
  EXPECT_NE(page, before);
  screen.put_char_at({1, 1}, 'a');
  // The first cursor is still on the page; a blank printed over it must take it away too before
  // the page can equal the copy.
  screen.put_char_at({1, 3}, ' ');
  EXPECT_EQ(screen.page(0), before);
}

TEST_F(TextTest, QuitScreenIsAnEmptyEightyColumnTextScreen) {
  screen.print_text("title", LineEnding::new_line);
  screen.set_text_mode();
  screen.set_text_width(80);
  screen.clear_screen();
  const Image image = screen.visible_image();
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 200);
  // Every pixel must be colour 0. The cast matches the signed count that std::count returns.
  EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0),
            static_cast<long>(image.pixels.size()));
  EXPECT_EQ(screen.mode(), DisplayMode::text);
  EXPECT_EQ(screen.text_columns(), 80);
}

TEST_F(TextTest, SetGraphicsModeAgainOnlyResetsThePages) {
  screen.print_text("keep", LineEnding::new_line);
  // Moves both pages away from page 0, where the text is, so that the reset to 0 can be seen. The
  // text and the cursor must outlast it.
  screen.set_pages(1, 1);
  screen.set_graphics_mode();
  EXPECT_EQ(screen.active_page(), 0);
  EXPECT_EQ(screen.visible_page(), 0);
  EXPECT_EQ(rows()[0], "keep");
  EXPECT_EQ(screen.cursor(), (TextCursor{2, 1}));
}

}  // namespace
}  // namespace kerbwise
