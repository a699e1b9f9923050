#pragma once

// The key vocabulary every part shares: how a key travels as text, the control characters
// the trainer acts on and the PC scan codes of the extended keys. Standard library only, so a
// host's key mapping can use it without the event loop.

#include <optional>
#include <string>
#include <string_view>

namespace kerbwise {

// Empty (no key), one character, or "\0" and a PC scan code for an extended key.
using KeyText = std::string;

namespace key {
inline constexpr char backspace = 8;
inline constexpr char tab = 9;
inline constexpr char enter = 13;
inline constexpr char esc = 27;
}  // namespace key

// PC scan codes of the extended keys the services act on.
namespace scan {
inline constexpr int f1 = 59;
inline constexpr int f2 = 60;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int shift_f2 = 85;
inline constexpr int ctrl_f2 = 95;
inline constexpr int alt_f1 = 104;
inline constexpr int alt_f2 = 105;
inline constexpr int ctrl_left = 115;
inline constexpr int ctrl_right = 116;
inline constexpr int ctrl_end = 117;
inline constexpr int ctrl_home = 119;
inline constexpr int ctrl_page_up = 132;
}  // namespace scan

inline KeyText extended_key(int scan_code) {
  return KeyText{'\0', static_cast<char>(static_cast<unsigned char>(scan_code))};
}

// The scan code of an extended key text, if it is one.
inline std::optional<int> scan_code_of(std::string_view key_text) {
  if (key_text.size() != 2 || key_text[0] != '\0') return std::nullopt;
  return static_cast<unsigned char>(key_text[1]);
}

// F2 with or without Shift, Ctrl or Alt.
inline bool is_f2(std::string_view key_text) {
  const auto code = scan_code_of(key_text);
  return code == scan::f2 || code == scan::shift_f2 || code == scan::ctrl_f2 ||
         code == scan::alt_f2;
}

}  // namespace kerbwise
