#include "export/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "command_line/message_text.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) {
  return quoted_for_message(path.string());
}

std::string reason(int error) {
  return std::system_category().message(error);
}

// The directory of the set, held open: every file is made, replaced and removed relative to
// it, so the set stays together in the directory `dir` named when the writing began.
class Directory {
 public:
  explicit Directory(int fd) : fd_(fd) {}
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The new set while it is being written: each file complete under its temporary name first,
// then all moved to their names, each old file kept aside until the whole set is in place.
// Unless the set has been committed, the destructor removes everything written and puts back
// every old file, which leaves the directory as it was.
class PendingSet {
 public:
  PendingSet(const fs::path& dir, int dir_fd) : dir_(dir), dir_fd_(dir_fd) {}
  PendingSet(const PendingSet&) = delete;
  PendingSet& operator=(const PendingSet&) = delete;
  ~PendingSet() {
    if (!committed_) roll_back();
  }

  std::optional<std::string> write(const std::string& name, std::span<const std::uint8_t> bytes,
                                   const FileWriter& writer) {
    Entry entry{name, {}, {}, false};
    const int fd = create_fresh(dir_fd_, "." + name + ".", entry.temporary);
    if (fd < 0) return cannot_write(dir_ / name, reason(-fd));
    entries_.push_back(entry);
    if (const int error = write_and_close(fd, bytes, writer); error != 0) {
      return cannot_write(dir_ / name, reason(error));
    }
    return std::nullopt;
  }

  std::optional<std::string> move_into_place() {
    for (Entry& entry : entries_) {
      if (auto problem = keep_old_file(entry)) return problem;
      if (renameat(dir_fd_, entry.temporary.c_str(), dir_fd_, entry.name.c_str()) != 0) {
        return cannot_write(dir_ / entry.name, reason(errno));
      }
      entry.placed = true;
    }
    committed_ = true;
    for (const Entry& entry : entries_) {
      if (entry.old_file) unlinkat(dir_fd_, entry.old_file->c_str(), 0);
    }
    return std::nullopt;
  }

 private:
  struct Entry {
    std::string name;
    std::string temporary;
    std::optional<std::string> old_file;  // where the file it replaces is kept meanwhile
    bool placed;
  };

  // A second name for the file about to be replaced. A hard link keeps it at its name until
  // the rename replaces it; where the file system has no hard links it is moved aside. A
  // directory in the way is left alone: the rename then fails and says so.
  std::optional<std::string> keep_old_file(Entry& entry) {
    struct stat status {};
    if (fstatat(dir_fd_, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(status.st_mode)) {
      return std::nullopt;
    }
    const std::string stem = "." + entry.name + ".old.";
    std::string kept;
    for (int attempt = 0; attempt < kFreshNameTries; ++attempt) {
      kept = stem + fresh_suffix();
      if (linkat(dir_fd_, entry.name.c_str(), dir_fd_, kept.c_str(), 0) == 0) {
        entry.old_file = kept;
        return std::nullopt;
      }
      if (errno == ENOENT) return std::nullopt;  // gone meanwhile: nothing to keep
      if (errno != EEXIST) break;
    }
    const int fd = create_fresh(dir_fd_, stem, kept);
    if (fd < 0) return cannot_write(dir_ / entry.name, reason(-fd));
    close(fd);
    if (renameat(dir_fd_, entry.name.c_str(), dir_fd_, kept.c_str()) != 0) {
      const int error = errno;
      unlinkat(dir_fd_, kept.c_str(), 0);
      if (error == ENOENT) return std::nullopt;
      return cannot_write(dir_ / entry.name, reason(error));
    }
    entry.old_file = kept;
    return std::nullopt;
  }

  void roll_back() {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      if (entry->old_file) {
        renameat(dir_fd_, entry->old_file->c_str(), dir_fd_, entry->name.c_str());
      } else if (entry->placed) {
        unlinkat(dir_fd_, entry->name.c_str(), 0);
      }
      if (!entry->placed) unlinkat(dir_fd_, entry->temporary.c_str(), 0);
    }
  }

  const fs::path& dir_;
  int dir_fd_;
  std::vector<Entry> entries_;
  bool committed_ = false;
};

// Makes sure `dir` is a directory to write into, creating it if only it is missing; `created`
// tells whether it did.
std::optional<std::string> prepare_directory(const fs::path& dir, bool& created) {
  std::error_code error;
  const fs::file_status status = fs::status(dir, error);
  if (fs::is_directory(status)) return std::nullopt;
  if (fs::exists(status)) return quoted(dir) + " is not a directory";
  // A path such as "out/" names "out"; its parent is the one above that.
  const fs::path named = dir.has_filename() ? dir : dir.parent_path();
  const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
  const fs::file_status parent_status = fs::status(parent, error);
  if (!fs::exists(parent_status)) {
    return "cannot create " + quoted(dir) + ": " + quoted(parent) + " does not exist";
  }
  if (!fs::is_directory(parent_status)) {
    return "cannot create " + quoted(dir) + ": " + quoted(parent) + " is not a directory";
  }
  created = fs::create_directory(dir, error);
  if (error) return "cannot create " + quoted(dir) + ": " + error.message();
  return std::nullopt;
}

std::optional<std::string> write_into(const fs::path& dir, std::span<const SetFile> files,
                                      const FileWriter& writer) {
  const Directory directory(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd() < 0) return "cannot open " + quoted(dir) + ": " + reason(errno);
  PendingSet set(dir, directory.fd());
  for (const SetFile& file : files) {
    if (auto problem = set.write(file.name, file.bytes, writer)) return problem;
  }
  return set.move_into_place();
}

}  // namespace

std::string cannot_write(const fs::path& path, std::string_view why) {
  return "cannot write " + quoted(path) + ": " + std::string(why);
}

std::optional<std::string> write_file_set(const fs::path& dir, std::span<const SetFile> files,
                                          const FileWriter& writer) {
  bool created = false;
  if (auto problem = prepare_directory(dir, created)) return problem;
  auto problem = write_into(dir, files, writer);
  if (problem && created) {
    std::error_code ignored;
    fs::remove(dir, ignored);  // only while empty, as the failed set left it
  }
  return problem;
}

}  // namespace kerbwise
