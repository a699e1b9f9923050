#include "messages/message_text.h"

namespace kerbwise {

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
    const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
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
    } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // U+0080 to U+009F in UTF-8: the 8-bit control characters, which a terminal obeys too.
      hex(byte);
      hex(next);
      ++i;
    } else {
      escaped += static_cast<char>(byte);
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
