#pragma once

// Text that the program shows in its one-line messages on stderr (the command line, the export,
// the window host): what the user typed and the paths it names, whatever bytes they hold.

#include <string>
#include <string_view>

namespace kerbwise {

// `text` fit to be shown inside double quotes in a one-line message: control characters
// (a newline, an escape sequence, and their 8-bit forms) as \n, \t, \r or \xHH, and a
// backslash or double quote behind a backslash, and every byte that is not part of well-formed
// UTF-8 as \xHH. Other characters, UTF-8 letters among them, stay.
std::string escaped_for_message(std::string_view text);

// `text` escaped for a message and inside double quotes: "out/signs".
std::string quoted_for_message(std::string_view text);

}  // namespace kerbwise
