#pragma once

// The sign export behind `kerbwise --export-signs DIR`: the 22 sign pictures as PNG files and
// a printable study sheet that shows them with their letters and names.

#include <filesystem>
#include <ostream>

#include "export/file_set.h"

namespace kerbwise {

// How large each picture is written.
enum class PictureSize {
  screen,  // 1600 × 1200, each page pixel a block of 5 × 6: the 4:3 shape the learner sees
  page,    // 320 × 200, the page itself, one pixel for each page pixel
};

struct ExportOptions {
  PictureSize picture_size = PictureSize::screen;
  // How the files are written, and what stops the export besides SIGINT, SIGTERM and SIGHUP.
  SetWriting writing{};
};

// Writes into `dir`, as one set of files that appears whole or not at all (write_file_set):
//   sign01.png to sign22.png  each the page that draw_sign leaves on a cleared page, at
//                             `options.picture_size`, as a 16-colour palette image in the
//                             trainer's own colours;
//   index.html                the study sheet, which shows those files.
// Returns the exit status: 0 when all 23 files are in place; otherwise 1, after one line on
// `errors` that says which path failed and the system's reason, or that the export stopped.
// Each leftover of an earlier export that is left where it is gets a line of its own.
int export_signs(const std::filesystem::path& dir, std::ostream& errors,
                 const ExportOptions& options = {});

}  // namespace kerbwise
