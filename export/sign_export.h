#pragma once

// The sign export behind `kerbwise --export-signs DIR`: the 22 sign pictures as PNG files and
// a printable study sheet that shows them with their letters and names.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace kerbwise {

// Writes all of `bytes` to the open file `fd`; returns 0, or the errno of the failure.
using FileWriter = std::function<int(int fd, std::span<const std::uint8_t> bytes)>;

// The writer of every export: write(2) until all is written.
int write_whole(int fd, std::span<const std::uint8_t> bytes);

// Writes into `dir`:
//   sign01.png to sign22.png  each the 320×200 page that draw_sign leaves on a cleared page,
//                             as a 16-colour palette image in the trainer's own colours;
//   index.html                the study sheet, which shows those files.
// `dir` is created if it is missing, but its parent must exist already, so that a mistyped
// path is reported instead of growing a tree of new directories. Files of these names that
// are already there are replaced.
// All or nothing: the whole set is written under fresh temporary names in `dir` first (names
// that did not exist before, never followed as links), and only then moved into place. Any
// failure removes what was written and puts back what was replaced, so `dir` holds either the
// whole new set or what it held before; a directory the export created is removed again.
// Returns the exit status: 0 when all 23 files are in place; otherwise 1, after one line on
// `errors` that says which path failed and the system's reason. `write` writes each file's
// contents; a test passes one that fails.
int export_signs(const std::filesystem::path& dir, std::ostream& errors,
                 const FileWriter& write = write_whole);

// `text` with &, <, >, " and ' as character references, safe inside HTML text and attributes.
std::string html_escaped(std::string_view text);

// `text` fit to be shown inside double quotes in a one-line message: control characters
// (a newline, an escape sequence, and their 8-bit forms) as \n, \t, \r or \xHH, and a
// backslash or double quote behind a backslash. Other bytes, UTF-8 letters among them, stay.
std::string escaped_for_message(std::string_view text);

}  // namespace kerbwise
