#pragma once

// A set of files that appears in a directory all together or not at all, such as the sign
// export's pictures and study sheet, even when the program is stopped part of the way: by
// SIGINT, SIGTERM or SIGHUP, which give the set up, or wait until it is all in place once its
// files have begun to move there; or by SIGKILL or a power loss, which the next set written
// there repairs.
//
// The new files are written into a staging folder of the set's own, DIR/.kerbwise-staging- and
// ten letters or digits, private to its owner, locked (flock) while the set is written, and
// marked as this program's by an empty file named for the folder itself (a copy of the folder
// is another folder):
//   new/   the new files, each complete and on disk before anything in DIR changes;
//   old/   made when the files begin to move into place: from then on the set is committed.
// Each file then moves from new/ to DIR, and the file it replaces is kept in old/ until all
// are in place. A marked staging folder that nobody holds locked is what a killed run left:
// one without old/ is removed, one with old/ has its new files moved into place first. Only
// the names of the set being written are moved; a folder that holds anything else, or lacks
// the mark, is left where it is, with a note. Moving into place and that repair hold DIR
// locked, so sets written side by side take turns there.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <signal.h>

#include "export/fresh_file.h"

namespace kerbwise {

// One file of a set: its name in the directory, and what makes its contents.
struct SetFile {
  std::string name;
  // Fills `bytes`; returns why it cannot, or nothing.
  std::function<std::optional<std::string>(std::vector<std::uint8_t>& bytes)> make;
};

struct SetWriting {
  // Writes each file's contents; a test passes one that fails.
  FileWriter write = write_whole;
  // Asked between the steps of writing, as SIGINT, SIGTERM and SIGHUP are: true once the set
  // is to be given up. Once the files are moving into place neither is heeded any more.
  std::function<bool()> stop = [] { return false; };
};

struct SetOutcome {
  // What failed, quoted for a one-line message: a path and the system's reason, or that the
  // set was stopped. Nothing when every file is in place.
  std::optional<std::string> failure;
  // One line for each thing of a staging folder's name that was left where it is.
  std::vector<std::string> notes;
};

// Writes `files` into `dir` as described above. `dir` is created if it is missing, but its
// parent must exist already, so that a mistyped path is reported instead of growing a tree of
// new directories. Files of these names that are already there are replaced. After a failure
// `dir` holds what it held before, and nothing of the writing is left there; a directory this
// created is removed again.
SetOutcome write_file_set(const std::filesystem::path& dir, std::span<const SetFile> files,
                          const SetWriting& how = {});

// While it lives, SIGINT, SIGTERM and SIGHUP are held back from the calling thread, for a set
// written meanwhile to see and obey, and SIGXFSZ too, so that a file size limit fails a write
// like a full disk. When it goes, a stop signal that came does what it would have done: a
// caller that holds one around writing a set and reporting on it ends by that signal only
// once the report is out. write_file_set holds one itself.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

  // Whether SIGINT, SIGTERM or SIGHUP came, to this thread or to the program.
  static bool stop_signal_came();

 private:
  sigset_t previous_{};
};

}  // namespace kerbwise
