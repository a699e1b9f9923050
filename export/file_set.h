#pragma once

// A set of files that appears in a directory all together or not at all, such as the sign
// export's pictures and study sheet.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/fresh_file.h"

namespace kerbwise {

// One file of a set: its name in the directory and everything it holds.
struct SetFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Writes `files` into `dir`. `dir` is created if it is missing, but its parent must exist
// already, so that a mistyped path is reported instead of growing a tree of new directories.
// Files of these names that are already there are replaced.
// All or nothing: the whole set is written under fresh temporary names in `dir` first (names
// that did not exist before, never followed as links), and only then moved into place. Any
// failure removes what was written and puts back what was replaced, so `dir` holds either the
// whole new set or what it held before; a directory this created is removed again.
// Returns nothing when every file is in place, else what failed: which path and the system's
// reason, with paths quoted for a one-line message. `writer` writes each file's contents.
std::optional<std::string> write_file_set(const std::filesystem::path& dir,
                                          std::span<const SetFile> files,
                                          const FileWriter& writer = write_whole);

// "cannot write "PATH": WHY", the failure of one file of a set.
std::string cannot_write(const std::filesystem::path& path, std::string_view why);

}  // namespace kerbwise
