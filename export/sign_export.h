#pragma once

// The sign export behind `kerbwise --export-signs DIR`: the 22 sign pictures as PNG files and
// a printable study sheet that shows them with their letters and names.

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace kerbwise {

// Writes into `dir`:
//   sign01.png to sign22.png  each the 320×200 page that draw_sign leaves on a cleared page,
//                             as a 16-colour palette image in the trainer's own colours;
//   index.html                the study sheet, which shows those files.
// `dir` is created if it is missing, but its parent must exist already, so that a mistyped
// path is reported instead of growing a tree of new directories. Files of these names that
// are already there are replaced.
// Every file is written under a temporary name in `dir` and renamed once it is complete, so a
// failure leaves no half-written file behind (files finished before the failure stay).
// Returns the exit status: 0 when all 23 files are written; otherwise 1, after one line on
// `errors` that says which path failed and why.
int export_signs(const std::filesystem::path& dir, std::ostream& errors);

// `text` with &, <, >, " and ' as character references, safe inside HTML text and attributes.
std::string html_escaped(std::string_view text);

}  // namespace kerbwise
