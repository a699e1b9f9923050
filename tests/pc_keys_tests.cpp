#include <gtest/gtest.h>

#include <set>

#include "platform/key_text.h"
#include "platform/pc_keys.h"

namespace kerbwise {
namespace {

constexpr ShiftState kStates[] = {ShiftState::plain, ShiftState::shift, ShiftState::ctrl,
                                  ShiftState::alt};

KeyText ordinary(char code) {
  return KeyText(1, code);
}

// F2 quits from any screen, so every shift state of it must be one of the trap's four keys.
TEST(PcKeyTextTest, F2InEveryShiftStateIsAnF2OfTheTrap) {
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::plain), extended_key(scan::f2));
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::shift), extended_key(scan::shift_f2));
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::ctrl), extended_key(scan::ctrl_f2));
  EXPECT_EQ(pc_key_text(PcKey::f2, ShiftState::alt), extended_key(scan::alt_f2));
  for (const ShiftState state : kStates) EXPECT_TRUE(is_f2(pc_key_text(PcKey::f2, state)));
}

struct RowCase {
  const char* label;
  PcKey key;
  KeyText plain, shift, ctrl, alt;
};

std::ostream& operator<<(std::ostream& out, const RowCase& c) {
  return out << c.label;
}

class PcKeyRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(PcKeyRowTest, GivesTheKeyTextOfEachShiftState) {
  const RowCase& c = GetParam();
  EXPECT_EQ(pc_key_text(c.key, ShiftState::plain), c.plain);
  EXPECT_EQ(pc_key_text(c.key, ShiftState::shift), c.shift);
  EXPECT_EQ(pc_key_text(c.key, ShiftState::ctrl), c.ctrl);
  EXPECT_EQ(pc_key_text(c.key, ShiftState::alt), c.alt);
}

// The keys the line editor and the screens act on as codes, and a key of each other kind.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, PcKeyRowTest, ::testing::Values(
    RowCase{"Enter", PcKey::enter, ordinary(key::enter), ordinary(key::enter), ordinary(10), ""},
    RowCase{"Esc", PcKey::esc, ordinary(key::esc), ordinary(key::esc), ordinary(key::esc),
            extended_key(1)},
    RowCase{"Backspace", PcKey::backspace, ordinary(key::backspace), ordinary(key::backspace),
            ordinary(127), extended_key(14)},
    RowCase{"Tab", PcKey::tab, ordinary(key::tab), extended_key(15), extended_key(148),
            extended_key(165)},
    RowCase{"F12", PcKey::f12, extended_key(scan::f12), extended_key(136), extended_key(138),
            extended_key(140)},
    RowCase{"Left", PcKey::left, extended_key(scan::left), extended_key(scan::left),
            extended_key(scan::ctrl_left), extended_key(155)},
    RowCase{"PgUp", PcKey::page_up, extended_key(scan::page_up), extended_key(scan::page_up),
            extended_key(scan::ctrl_page_up), extended_key(153)},
    RowCase{"Del", PcKey::del, extended_key(scan::del), extended_key(scan::del),
            extended_key(147), extended_key(163)}));
// clang-format on

// A row copied onto another key would make two keys one: within a shift state, every key the
// PC sends anything for sends a text of its own.
TEST(PcKeyTextTest, NoTwoKeysSendTheSameTextInOneShiftState) {
  for (const ShiftState state : kStates) {
    std::set<KeyText> seen;
    for (int key = static_cast<int>(PcKey::enter); key <= static_cast<int>(PcKey::del); ++key) {
      const KeyText text = pc_key_text(static_cast<PcKey>(key), state);
      if (text.empty()) continue;
      EXPECT_TRUE(text.size() == 1 || scan_code_of(text)) << "key " << key;
      EXPECT_TRUE(seen.insert(text).second) << "key " << key << " repeats a text";
    }
  }
}

TEST(ShiftStateTest, AltWinsOverCtrlAndCtrlOverShift) {
  EXPECT_EQ(shift_state_of({}), ShiftState::plain);
  EXPECT_EQ(shift_state_of({.shift = true}), ShiftState::shift);
  EXPECT_EQ(shift_state_of({.shift = true, .ctrl = true}), ShiftState::ctrl);
  EXPECT_EQ(shift_state_of({.ctrl = true, .alt = true}), ShiftState::alt);
  EXPECT_EQ(shift_state_of({.shift = true, .ctrl = true, .alt = true}), ShiftState::alt);
}

TEST(PcAltKeysTest, LettersAndTopRowGiveTheirScanCodes) {
  EXPECT_EQ(pc_alt_letter(0), extended_key(30));     // A
  EXPECT_EQ(pc_alt_letter(12), extended_key(50));    // M
  EXPECT_EQ(pc_alt_letter(16), extended_key(16));    // Q
  EXPECT_EQ(pc_alt_letter(25), extended_key(44));    // Z
  EXPECT_EQ(pc_alt_top_row(0), extended_key(120));   // 1
  EXPECT_EQ(pc_alt_top_row(9), extended_key(129));   // 0
  EXPECT_EQ(pc_alt_top_row(11), extended_key(131));  // equals
}

}  // namespace
}  // namespace kerbwise
