#pragma once

// A set of files that appears in a directory all together or not at all, such as the sign
// export's pictures and study sheet.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// Asked between the steps of writing a set: true once the set is to be given up, say because
// the program was asked to stop. Once the files are moving into place it is not asked again.
using StopRequested = std::function<bool()>;

inline bool never_stop() {
  return false;
}

// Writes `files` into `dir`. `dir` is created if it is missing, but its parent must exist
// already, so that a mistyped path is reported instead of growing a tree of new directories.
// Files of these names that are already there are replaced.
// All or nothing, even when the program is stopped part of the way (export/staged_set.h):
// `dir` ends up holding either the whole new set or what it held before, and nothing of the
// writing is left there; a directory this created is removed again.
// Returns nothing when every file is in place, else what failed: which path and the system's
// reason, with paths quoted for a one-line message, or that it stopped as `stop` asked.
// `writer` writes each file's contents.
std::optional<std::string> write_file_set(const std::filesystem::path& dir,
                                          std::span<const SetFile> files,
                                          const FileWriter& writer = write_whole,
                                          const StopRequested& stop = never_stop);

// "cannot write "PATH": WHY", the failure of one file of a set.
std::string cannot_write(const std::filesystem::path& path, std::string_view why);

// "stopped; "DIR" is as it was", a set given up as `stop` asked.
std::string stopped_in(const std::filesystem::path& dir);

}  // namespace kerbwise
