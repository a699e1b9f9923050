#include "hosts/pc/cp437.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kerbwise {

namespace {

// The upper half of code page 437, code 128 first. The control range and the lower half's
// pictures (smileys, card suits, arrows) are never typed, so only the upper half needs a table.
//
// Code 255 is the no-break space. In a name it would look like a blank but not act as one
// (items are split at blanks), so a typed U+00A0 is refused like any character outside the set;
// the entry is zero, which no typed character matches.
constexpr std::array<char32_t, 128> kUpperHalf = {
    // 0x80
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 0x90
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 0xA0
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 0xB0: shades and single/double box drawing
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // 0xC0
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // 0xD0: box drawing, then blocks
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 0xE0: Greek and mathematics
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // 0xF0
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    0,
};

constexpr char32_t kReplacement = U'\uFFFD';

void append_utf8(std::string& out, char32_t code_point) {
  const auto byte = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

std::string utf8_from_cp437(std::span<const std::uint8_t> codes) {
  std::string out;
  out.reserve(codes.size());
  for (const std::uint8_t code : codes) {
    if (code >= 0x80) {
      // 255, the no-break space, is the one upper-half code no typed character maps to.
      const char32_t upper = kUpperHalf[code - 0x80];
      append_utf8(out, upper != 0 ? upper : U'\u00A0');
    } else if (code == 0) {
      out.push_back(' ');
    } else if (code < 0x20 || code == 0x7F) {
      append_utf8(out, kReplacement);  // never printed: the trainer prints no control code
    } else {
      out.push_back(static_cast<char>(code));
    }
  }
  return out;
}

std::optional<unsigned char> cp437_from_unicode(char32_t code_point) {
  if (code_point >= U' ' && code_point <= U'~') return static_cast<unsigned char>(code_point);
  if (code_point == 0) return std::nullopt;
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == code_point) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// A malformed sequence is replaced by its longest valid start (one U+FFFD each), and decoding
// resumes at the first byte that broke it, so a stray byte never swallows the character after it.
std::u32string decode_utf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t value = 0;
    // The allowed range of the second byte rules out overlong forms, surrogates and code
    // points above U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    int taken = 1;
    while (taken < length && next < utf8.size()) {
      const auto byte = static_cast<std::uint8_t>(utf8[next]);
      if (byte < low || byte > high) break;
      value = (value << 6) | (byte & 0x3Fu);
      low = 0x80;
      high = 0xBF;
      ++next;
      ++taken;
    }
    out.push_back(taken == length ? value : kReplacement);
    i = next;
  }
  return out;
}

TypedText typed_keys(std::string_view utf8) {
  TypedText typed;
  for (const char32_t character : decode_utf8(utf8)) {
    if (const std::optional<unsigned char> code = cp437_from_unicode(character)) {
      typed.keys.emplace_back(1, static_cast<char>(*code));
    } else {
      ++typed.dropped;
    }
  }
  return typed;
}

}  // namespace kerbwise
