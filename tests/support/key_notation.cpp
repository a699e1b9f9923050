/*
 * Turns a readable key notation into key texts, puts them on the headless host's script, and makes
 * test names from the same kind of text. keys() resolves braced names through a fixed table and
 * throws on one it does not know; type_keys() passes its result to the host in order. case_name()
 * does its own scan and never consults that table, so an unknown or unclosed brace still yields a
 * name.
 */
#include "tests/support/key_notation.h"

#include <cctype>
#include <map>
#include <stdexcept>

namespace kerbwise::testing {

std::vector<KeyText> keys(std::string_view notation) {
  // std::less<> lets find() take a string_view slice directly, without building a std::string for
  // each lookup.
  static const std::map<std::string, KeyText, std::less<>> named = {
      {"Esc", KeyText(1, key::esc)},
      {"Enter", KeyText(1, key::enter)},
      {"BS", KeyText(1, key::backspace)},
      {"Tab", KeyText(1, key::tab)},
      {"Ins", extended_key(scan::insert)},
      {"Del", extended_key(scan::del)},
      {"Home", extended_key(scan::home)},
      {"End", extended_key(scan::end)},
      {"Left", extended_key(scan::left)},
      {"Right", extended_key(scan::right)},
      {"Up", extended_key(scan::up)},
      {"Down", extended_key(scan::down)},
      {"C-Left", extended_key(scan::ctrl_left)},
      {"C-Right", extended_key(scan::ctrl_right)},
      {"C-End", extended_key(scan::ctrl_end)},
      {"F1", extended_key(scan::f1)},
      {"F2", extended_key(scan::f2)},
      {"F5", extended_key(scan::f1 + 4)},
      {"PgUp", extended_key(scan::page_up)},
      {"PgDn", extended_key(scan::page_down)},
      {"C-Home", extended_key(scan::ctrl_home)},
      {"S-F2", extended_key(scan::shift_f2)},
      {"C-F2", extended_key(scan::ctrl_f2)},
      {"A-F2", extended_key(scan::alt_f2)},
  };
  std::vector<KeyText> result;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] != '{') {
      result.emplace_back(1, notation[i]);
      continue;
    }
    const std::size_t close = notation.find('}', i);
    // For "{Esc}" at i = 0, close is 4 and the slice is the 3 characters from index 1. With no
    // closing brace the count is huge and substr stops at the end of the text, so the lookup still
    // runs and the test below throws.
    const auto found = named.find(notation.substr(i + 1, close - i - 1));
    if (close == std::string_view::npos || found == named.end()) {
      throw std::invalid_argument("unknown key in " + std::string(notation));
    }
    result.push_back(found->second);
    i = close;
  }
  return result;
}

std::string case_name(std::string_view text) {
  std::string name;
  const auto word = [&](std::string_view w) {
    if (!name.empty()) name += '_';
    name += w;
  };
  for (std::size_t i = 0; i < text.size();) {
    // Unsigned because isalnum is undefined for most negative values, and because c >> 4 must stay
    // within 0 to 15 to index kHex.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c)) {
      std::size_t end = i;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      word(text.substr(i, end - i));
      i = end;
      continue;
    }
    const std::size_t close = c == '{' ? text.find('}', i) : std::string_view::npos;
    if (close != std::string_view::npos) {
      std::string key;
      for (const char k : text.substr(i + 1, close - i - 1))
        key += std::isalnum(static_cast<unsigned char>(k)) ? k : '_';
      word(key);
      i = close + 1;
      continue;
    }
    switch (c) {
      case ' ':
        word("blank");
        break;
      case ',':
        word("comma");
        break;
      case '"':
        word("quote");
        break;
      case '\t':
        word("tab");
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        // Two hex digits, high half first: '@' (0x40) gives "x40".
        word(std::string("x") + kHex[c >> 4] + kHex[c & 15]);
      }
    }
    ++i;
  }
  return name.empty() ? "empty" : name;
}

void type_keys(HeadlessHost& host, std::string_view notation) {
  for (KeyText& key_text : keys(notation)) host.press(std::move(key_text));
}

}  // namespace kerbwise::testing
