#include "messages/message_text.h"

namespace kerbwise {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 where the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence, a surrogate, a
// code point past U+10FFFF).
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

}  // namespace

std::string escaped_for_message(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  const auto hex = [&](unsigned char byte) {
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xf];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      escaped += "\\n";
    } else if (byte == '\t') {
      escaped += "\\t";
    } else if (byte == '\r') {
      escaped += "\\r";
    } else if (byte == '\\' || byte == '"') {
      escaped += '\\';
      escaped += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7f) {
      hex(byte);
    } else if (byte < 0x80) {
      escaped += static_cast<char>(byte);
    } else if (const std::size_t length = utf8_length(text.substr(i)); length == 0) {
      // Not UTF-8: the terminal would show it as it pleases, or take it for a control.
      hex(byte);
    } else if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080 to U+009F: the 8-bit control characters, which a terminal obeys too.
      hex(byte);
      hex(static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      escaped.append(text.substr(i, length));
      i += length - 1;
    }
  }
  return escaped;
}

std::string quoted_for_message(std::string_view text) {
  // Built by appending: g++ 12 warns (-Wrestrict, wrongly) on `"\"" + string` in optimised builds.
  std::string quoted = "\"";
  quoted += escaped_for_message(text);
  quoted += '"';
  return quoted;
}

}  // namespace kerbwise
