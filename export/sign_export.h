#pragma once

// The sign export behind `kerbwise --export-signs DIR`: the 22 sign pictures as PNG files and
// a printable study sheet that shows them with their letters and names.

#include <filesystem>
#include <ostream>

#include "export/fresh_file.h"

namespace kerbwise {

// Writes into `dir`, as one set of files that appears whole or not at all (write_file_set):
//   sign01.png to sign22.png  each the 320×200 page that draw_sign leaves on a cleared page,
//                             as a 16-colour palette image in the trainer's own colours;
//   index.html                the study sheet, which shows those files.
// Returns the exit status: 0 when all 23 files are in place; otherwise 1, after one line on
// `errors` that says which path failed and the system's reason. `write` writes each file's
// contents; a test passes one that fails.
int export_signs(const std::filesystem::path& dir, std::ostream& errors,
                 const FileWriter& write = write_whole);

}  // namespace kerbwise
