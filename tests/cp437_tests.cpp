#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/pc/cp437.h"
#include "platform/key_text.h"

namespace kerbwise {
namespace {

struct Mapping {
  char32_t code_point;
  std::optional<unsigned char> code;
};

std::string hex(std::uint32_t value, int digits) {
  std::ostringstream text;
  text << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << value;
  return text.str();
}

// "U+00EB to 89" or "U+00F8 refused", in test names and failure messages alike.
std::string describe(const Mapping& m, std::string_view separator) {
  const std::string character = "U" + std::string(separator) + hex(m.code_point, 4);
  return m.code ? character + "_to_" + hex(*m.code, 2) : character + "_refused";
}

void PrintTo(const Mapping& m, std::ostream* os) {
  *os << describe(m, "+");
}

std::string mapping_name(const ::testing::TestParamInfo<Mapping>& info) {
  return describe(info.param, "");
}

class Cp437Mapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(Cp437Mapping, MapsTypedCharacterToItsCode) {
  const Mapping& m = GetParam();
  EXPECT_EQ(cp437_from_unicode(m.code_point), m.code)
      << "U+" << std::hex << static_cast<std::uint32_t>(m.code_point);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cp437Mapping,
    ::testing::Values(
        // Printable ASCII is itself, at both ends.
        Mapping{U' ', 0x20}, Mapping{U'~', 0x7E}, Mapping{U'A', 0x41},
        // Letters of the names people type.
        Mapping{U'ë', 0x89}, Mapping{U'é', 0x82}, Mapping{U'ü', 0x81}, Mapping{U'ç', 0x87},
        Mapping{U'Ç', 0x80}, Mapping{U'ß', 0xE1}, Mapping{U'ñ', 0xA4}, Mapping{U'Ñ', 0xA5},
        Mapping{U'Å', 0x8F}, Mapping{U'æ', 0x91}, Mapping{U'Æ', 0x92}, Mapping{U'É', 0x90},
        Mapping{U'ÿ', 0x98}, Mapping{U'á', 0xA0}, Mapping{U'ú', 0xA3}, Mapping{U'Ü', 0x9A},
        // Symbols.
        Mapping{U'¢', 0x9B}, Mapping{U'£', 0x9C}, Mapping{U'¥', 0x9D}, Mapping{U'¿', 0xA8},
        Mapping{U'¡', 0xAD}, Mapping{U'«', 0xAE}, Mapping{U'»', 0xAF}, Mapping{U'°', 0xF8},
        Mapping{U'±', 0xF1}, Mapping{U'²', 0xFD}, Mapping{U'½', 0xAB}, Mapping{U'¼', 0xAC},
        Mapping{U'µ', 0xE6}, Mapping{U'ª', 0xA6}, Mapping{U'º', 0xA7}, Mapping{U'¬', 0xAA},
        Mapping{U'÷', 0xF6}, Mapping{U'·', 0xFA},
        // Greek, mathematics, box drawing and blocks at the edges of their runs.
        Mapping{U'α', 0xE0}, Mapping{U'Ω', 0xEA}, Mapping{U'ε', 0xEE}, Mapping{U'∞', 0xEC},
        Mapping{U'\u2591', 0xB0}, Mapping{U'\u250C', 0xDA}, Mapping{U'\u2580', 0xDF},
        Mapping{U'\u25A0', 0xFE},
        // Outside the set: refused. Code page 437 has no ø, Ø, õ, ã, ł or the euro.
        Mapping{U'ø', std::nullopt}, Mapping{U'Ø', std::nullopt}, Mapping{U'õ', std::nullopt},
        Mapping{U'ł', std::nullopt}, Mapping{U'€', std::nullopt}, Mapping{U'Ë', std::nullopt},
        Mapping{U'β', std::nullopt}, Mapping{U'😀', std::nullopt},
        // Controls and the no-break space, which would look like a blank but not split items.
        Mapping{0, std::nullopt}, Mapping{U'\t', std::nullopt}, Mapping{U'\n', std::nullopt},
        Mapping{0x7F, std::nullopt}, Mapping{0x80, std::nullopt}, Mapping{0x9F, std::nullopt},
        Mapping{U'\u00A0', std::nullopt}, Mapping{U'\uFFFD', std::nullopt}),
    mapping_name);

TEST(Cp437Test, UpperHalfIsOneToOne) {
  // Every code from 128 to 254 is reached by exactly one code point, and 255 by none.
  std::set<unsigned char> reached;
  int hits = 0;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (auto code = cp437_from_unicode(cp)) {
      ASSERT_GE(*code, 0x80) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
      reached.insert(*code);
      ++hits;
    }
  }
  EXPECT_EQ(hits, 127);
  EXPECT_EQ(reached.size(), 127u);
  EXPECT_FALSE(reached.count(0xFF));
}

// The screen read out: every code a typed character gives reads back as that character, and
// the blank of an unwritten cell as a blank.
TEST(Cp437Test, PrintedCodesReadBackAsTheCharactersTyped) {
  for (char32_t cp = 0x20; cp < 0x10000; ++cp) {
    const std::optional<unsigned char> code = cp437_from_unicode(cp);
    if (!code) continue;
    const std::uint8_t codes[] = {*code};
    EXPECT_EQ(decode_utf8(utf8_from_cp437(codes)), std::u32string(1, cp))
        << "U+" << std::hex << static_cast<std::uint32_t>(cp);
  }
  const std::uint8_t row[] = {0, 'A', 0x82, 0xFF};
  EXPECT_EQ(utf8_from_cp437(row), " A\xC3\xA9\xC2\xA0");
}

struct Decoding {
  const char* name;
  std::string utf8;
  std::u32string code_points;
};

void PrintTo(const Decoding& d, std::ostream* os) {
  *os << d.name;
}

class Utf8Decoding : public ::testing::TestWithParam<Decoding> {};

TEST_P(Utf8Decoding, DecodesOrReplaces) {
  EXPECT_EQ(decode_utf8(GetParam().utf8), GetParam().code_points);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    ::testing::Values(
        Decoding{"empty", "", U""}, Decoding{"ascii", "Zo", U"Zo"},
        Decoding{"two_bytes", "Zo\xC3\xAB", U"Zoë"}, Decoding{"three_bytes", "\xE2\x82\xAC", U"€"},
        Decoding{"four_bytes", "\xF0\x9F\x98\x80", U"😀"},
        Decoding{"highest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        Decoding{"lone_continuation",
                 "a\x80"
                 "b",
                 U"a\uFFFDb"},
        Decoding{"truncated_at_end", "Zo\xC3", U"Zo\uFFFD"},
        // A broken sequence is one replacement, and the byte that broke it starts afresh.
        Decoding{"truncated_before_ascii",
                 "\xE2\x82"
                 "a",
                 U"\uFFFDa"},
        Decoding{"truncated_before_lead", "\xE2\xC3\xAB", U"\uFFFDë"},
        Decoding{"overlong_two", "\xC0\xAF", U"\uFFFD\uFFFD"},
        Decoding{"overlong_three", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        Decoding{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        Decoding{"above_range", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Decoding{"invalid_lead", "\xFF\xFE", U"\uFFFD\uFFFD"},
        Decoding{"embedded_nul", std::string("a\0b", 3), std::u32string(U"a\0b", 3)}),
    [](const ::testing::TestParamInfo<Decoding>& param_info) {
      return std::string(param_info.param.name);
    });

// Typed text as the keys of the name prompt: the names people type, with the letters the set
// has as their codes, and what it lacks dropped and counted, so that the host can beep once
// for each. Every host's typed text comes through here.
struct Typing {
  const char* name;
  std::string utf8;
  std::vector<KeyText> keys;
  int dropped;
};

void PrintTo(const Typing& t, std::ostream* os) {
  *os << t.name;
}

class TypedKeys : public ::testing::TestWithParam<Typing> {};

TEST_P(TypedKeys, AreOneKeyPerCharacterOfTheSet) {
  const TypedText typed = typed_keys(GetParam().utf8);
  EXPECT_EQ(typed.keys, GetParam().keys);
  EXPECT_EQ(typed.dropped, GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypedKeys,
    ::testing::Values(
        Typing{"Zoe", "Zo\xC3\xAB", {"Z", "o", "\x89"}, 0},
        Typing{"Jose", "Jos\xC3\xA9", {"J", "o", "s", "\x82"}, 0},
        Typing{"Juergen", "J\xC3\xBCrgen", {"J", "\x81", "r", "g", "e", "n"}, 0},
        Typing{
            "Francoise", "Fran\xC3\xA7oise", {"F", "r", "a", "n", "\x87", "o", "i", "s", "e"}, 0},
        // The set has no ø: Søren is typed as Sren, and the host beeps once.
        Typing{"Soeren", "S\xC3\xB8ren", {"S", "r", "e", "n"}, 1}, Typing{"nothing", "", {}, 0},
        Typing{"a_blank_between", "Ann Lee", {"A", "n", "n", " ", "L", "e", "e"}, 0},
        Typing{"control_characters", "a\nb\tc\x7F", {"a", "b", "c"}, 3},
        Typing{"malformed",
               "\xFF"
               "a\xC3",
               {"a"},
               2},
        Typing{"beyond_the_set", "\xF0\x9F\x98\x80x\xE2\x82\xAC", {"x"}, 2}),
    [](const ::testing::TestParamInfo<Typing>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace kerbwise
