#include "messages/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kerbwise {
namespace {

TEST(EscapedForMessage, ShowsControlCharactersAndQuotesAsEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"out/signs", "out/signs"},
      {"two\nlines", "two\\nlines"},
      {"tab\there\r", "tab\\there\\r"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"say \"hi\" C:\\", "say \\\"hi\\\" C:\\\\"},
      {"Straße", "Straße"},                        // a UTF-8 letter stays
      {"next\xc2\x85line", "next\\xc2\\x85line"},  // the 8-bit newline does not
      {"\xc2\xa0", "\xc2\xa0"},
      {"\xe2\x82\xac \xf0\x9f\x9a\xb8", "\xe2\x82\xac \xf0\x9f\x9a\xb8"},  // three and four bytes
      // Bytes that are not UTF-8, as a Latin-1 file name holds them, are shown as bytes.
      {"Stra\xdf"
       "e",
       "Stra\\xdfe"},
      {"cut\xe2\x82", "cut\\xe2\\x82"},
      {"\x80lone", "\\x80lone"},
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escaped_for_message(text), escaped) << text;
}

}  // namespace
}  // namespace kerbwise
