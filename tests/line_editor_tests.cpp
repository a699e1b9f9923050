/*
 * Scripts keystrokes into a LineEditor and compares the finished line, then checks how a line is
 * reduced to one item. In the editing table, keys() expands the notation, edited() presses each
 * key on a fresh editor, and text() is compared with the expected line. Two separate tests look at
 * the Outcome that press() returns, because the final text can't tell a refused key from an
 * ignored one. The take_item() cases need no editor and start from plain strings.
 */
#include <gtest/gtest.h>

#include "platform/key_text.h"
#include "platform/line_editor.h"
#include "tests/support/key_notation.h"

namespace kerbwise {
namespace {

using ::kerbwise::testing::keys;

// The outcomes of press() are dropped, so a refused key shows here just by what is absent from the
// text.
std::string edited(std::string_view notation) {
  LineEditor editor;
  for (const KeyText& key_text : keys(notation)) editor.press(key_text);
  return editor.text();
}

struct EditCase {
  const char* keys;
  const char* line;
};
void PrintTo(const EditCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(std::string(c.keys));
}

class LineEditingTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditingTest, KeysGiveTheLine) {
  EXPECT_EQ(edited(GetParam().keys), GetParam().line);
}

// Many rows end by typing X because the text doesn't show the cursor, while the place where X
// lands does. Tab fills with blanks up to the next multiple of eight: ab gains six, abcdefgh gains
// eight. Literals such as "a\x01" "b" are split because a hex escape swallows the hex digits after
// it, and \x01b would be a single character.
INSTANTIATE_TEST_SUITE_P(
    EditingKeys, LineEditingTest,
    ::testing::Values(
        EditCase{"abc", "abc"}, EditCase{"abc{Esc}xy", "xy"},
        EditCase{"abc{Home}X", "Xbc"},              // overwrite mode first
        EditCase{"abc{Home}{Ins}X", "Xabc"},        // Ins inserts
        EditCase{"abc{Home}{Ins}{Right}X", "aXc"},  // moving ends insert mode
        EditCase{"abc{Home}{Ins}{Ins}X", "Xbc"},    // Ins toggles
        EditCase{"abc{Left}{Del}", "ab"}, EditCase{"abc{BS}", "ab"}, EditCase{"{BS}{Del}a", "a"},
        EditCase{"abc{Home}{Del}", "bc"}, EditCase{"abc{Home}{End}d", "abcd"},
        EditCase{"one two{C-Left}X", "one Xwo"}, EditCase{"one two{Home}{C-Right}X", "one Xwo"},
        EditCase{"one  two{C-Left}{C-Left}X", "Xne  two"},
        EditCase{"abcdef{Home}{Right}{Right}{C-End}", "ab"}, EditCase{"ab{Tab}c", "ab      c"},
        EditCase{"abcdefgh{Tab}x", "abcdefgh        x"}, EditCase{"{F1}a{F2}b{Up}", "ab"},
        EditCase{"a\x01"
                 "b",
                 "ab"},
        // Codes of the upper half are characters like any other.
        EditCase{"Zo\x89", "Zo\x89"}, EditCase{"\x80\xA5\xFE", "\x80\xA5\xFE"},
        EditCase{"J\x81rgen{Home}{Right}{Del}{Ins}u", "Jurgen"},
        EditCase{"Ren\x82"
                 "e Fran\x87oise{C-Left}X",
                 "Ren\x82"
                 "e Xran\x87oise"}),
    [](const auto& param_info) { return ::kerbwise::testing::case_name(param_info.param.keys); });

TEST(LineEditorTest, EndsOnEnter) {
  LineEditor editor;
  EXPECT_EQ(editor.press("x"), LineEditor::Outcome::edited);
  EXPECT_EQ(editor.press("\r"), LineEditor::Outcome::entered);
  EXPECT_EQ(editor.text(), "x");
}

TEST(LineEditorTest, RefusesTheKeyThatWouldPassTheLimit) {
  LineEditor editor;
  for (int i = 0; i < LineEditor::kMaxLength; ++i) {
    ASSERT_EQ(editor.press("x"), LineEditor::Outcome::edited);
  }
  EXPECT_EQ(editor.press("y"), LineEditor::Outcome::refused);
  EXPECT_EQ(editor.press("\t"), LineEditor::Outcome::refused);
  // The limit is spelled out as 255, so a changed kMaxLength fails here although the loop above
  // follows it.
  EXPECT_EQ(editor.text(), std::string(255, 'x'));
  // Overwriting inside a full line is still allowed; inserting is not.
  editor.press(extended_key(scan::home));
  EXPECT_EQ(editor.press("y"), LineEditor::Outcome::edited);
  editor.press(extended_key(scan::insert));
  EXPECT_EQ(editor.press("z"), LineEditor::Outcome::refused);
  EXPECT_EQ(editor.text(), "y" + std::string(254, 'x'));
}

struct ItemCase {
  const char* line;
  // nullopt means the line is refused, which is not the same as an empty item: a blank line gives
  // "", a trailing comma gives nullopt.
  std::optional<std::string> item;
};
void PrintTo(const ItemCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(std::string(c.line));
}

class TakeItemTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(TakeItemTest, OneItemOrRefused) {
  EXPECT_EQ(take_item(GetParam().line), GetParam().item);
}

// A quote is special at the start of an item: O"Neil keeps its quote, an unclosed opening quote
// runs to the end of the line, and a closing quote may be followed by blanks but not by an x.
INSTANTIATE_TEST_SUITE_P(
    Lines, TakeItemTest,
    ::testing::Values(ItemCase{"A,B", std::nullopt}, ItemCase{"\"A,B\"", "A,B"},
                      ItemCase{"  Bob  ", "Bob"}, ItemCase{"", ""}, ItemCase{"   ", ""},
                      ItemCase{"\t Ann", "Ann"}, ItemCase{"Bob,", std::nullopt},
                      ItemCase{"\"A,B\" x", std::nullopt}, ItemCase{"\"Q\"  ", "Q"},
                      ItemCase{"\"open, quote", "open, quote"}, ItemCase{"Mary Ann", "Mary Ann"},
                      ItemCase{"O\"Neil", "O\"Neil"}, ItemCase{"  Zo\x89  ", "Zo\x89"},
                      ItemCase{"Jos\x82,Ana", std::nullopt},
                      ItemCase{"\"\xA8S\xA1!\"", "\xA8S\xA1!"}),
    [](const auto& param_info) { return ::kerbwise::testing::case_name(param_info.param.line); });

}  // namespace
}  // namespace kerbwise
