#pragma once

// How a set of files is put into a directory whole or not at all, even when the program is
// stopped part of the way: by a signal, which it finishes the set's move into place before it
// obeys, or by SIGKILL or a power loss, which the next set written there repairs.
//
// The new files are written into a staging directory of the set's own, DIR/.kerbwise-staging-
// and ten letters or digits, private to its owner and locked (flock) while the set is written:
//   new/   the new files, each complete and on disk before anything in DIR changes;
//   old/   made when the files begin to move into place: from then on the set is committed.
// Each file then moves from new/ to DIR, and the file it replaces is kept in old/ until all
// are in place. A staging directory that nobody holds locked is what a killed run left: one
// without old/ is simply removed, one with old/ has its remaining new files moved into place
// first. Moving into place and that repair hold DIR locked, so sets written side by side take
// turns there, and SIGINT, SIGTERM and SIGHUP are held back meanwhile.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/file_set.h"

namespace kerbwise {

// The staging directories' names begin with this; ten letters or digits follow.
inline constexpr std::string_view kStagingPrefix = ".kerbwise-staging-";

// Writes `files` into the existing directory `dir` as described above, after repairing or
// removing what killed runs left there. Returns nothing once every file is in place; else what
// failed, or that it stopped as `stop` asked, after which `dir` holds what it held before.
std::optional<std::string> write_staged(const std::filesystem::path& dir,
                                        std::span<const SetFile> files, const FileWriter& writer,
                                        const StopRequested& stop);

}  // namespace kerbwise
