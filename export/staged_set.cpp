#include "export/staged_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "command_line/message_text.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNewFiles = "new";
constexpr const char* kOldFiles = "old";

std::string reason(int error) {
  return std::system_category().message(error);
}

std::string cannot_write_into(const fs::path& dir, int error) {
  return "cannot write into " + quoted_for_message(dir.string()) + ": " + reason(error);
}

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

Descriptor open_directory(int parent_fd, const char* name) {
  return Descriptor(openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// flock through any signal that interrupts the wait.
int lock(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Holds the directory `fd` locked while it lives, if the file system can lock it at all; where
// it cannot, sets still work, only side by side they may interleave.
class DirectoryLock {
 public:
  explicit DirectoryLock(int fd) : fd_(fd), held_(lock(fd, LOCK_EX) == 0) {}
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() {
    if (held_) flock(fd_, LOCK_UN);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

// Holds SIGINT, SIGTERM and SIGHUP back from this thread while it lives, so that files that
// have begun to move into place all arrive before a signal's handler or default action runs.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;
  ~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// The names in the open directory `fd`, or nothing when it cannot be read.
std::optional<std::vector<std::string>> names_in(int fd) {
  const int own = dup(fd);
  if (own < 0) return std::nullopt;
  DIR* listing = fdopendir(own);
  if (listing == nullptr) {
    close(own);
    return std::nullopt;
  }
  // The copy shares its position with `fd`, which an earlier listing left at the end.
  rewinddir(listing);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool complete = errno == 0;
  closedir(listing);
  if (!complete) return std::nullopt;
  return names;
}

std::optional<struct stat> status_of(int dir_fd, const std::string& name) {
  struct stat status {};
  if (fstatat(dir_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return status;
}

// Ten letters or digits follow the prefix, as fresh_suffix() makes them.
bool is_staging_name(std::string_view name) {
  if (!name.starts_with(kStagingPrefix) || name.size() != kStagingPrefix.size() + 10) {
    return false;
  }
  return std::all_of(name.begin() + kStagingPrefix.size(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// A staging directory, open: its new/ and, once the set is committed, its old/.
struct Staging {
  std::string name;
  Descriptor fd;
  Descriptor new_files;
  Descriptor old_files;
};

// Moves the new file `name` into its place in `dir_fd`. Whatever it replaces is kept in old/
// under the same name: linked there first where the file system allows, so that the name never
// goes missing, else moved there. Returns 0 or the errno.
int place(int dir_fd, const Staging& staging, const std::string& name) {
  if (const auto there = status_of(dir_fd, name)) {
    if (S_ISDIR(there->st_mode)) return EISDIR;
    const char* at = name.c_str();
    // Left from a repair that stopped part of the way: the file kept then is dropped anyway.
    unlinkat(staging.old_files.get(), at, 0);
    if (linkat(dir_fd, at, staging.old_files.get(), at, 0) != 0 &&
        renameat(dir_fd, at, staging.old_files.get(), at) != 0 && errno != ENOENT) {
      return errno;
    }
  }
  if (renameat(staging.new_files.get(), name.c_str(), dir_fd, name.c_str()) != 0) return errno;
  return 0;
}

// Puts back what `placed` replaced, or removes it where nothing was there, latest first.
void put_back(int dir_fd, const Staging& staging, const std::vector<std::string>& placed) {
  for (auto name = placed.rbegin(); name != placed.rend(); ++name) {
    const char* at = name->c_str();
    if (renameat(staging.old_files.get(), at, dir_fd, at) != 0) unlinkat(dir_fd, at, 0);
  }
}

// Removes a staging directory with everything in it: only plain files and links are ever in
// its new/ and old/, and a staging directory holding anything else is left alone.
void remove_staging(int dir_fd, Staging& staging) {
  for (Descriptor* files : {&staging.new_files, &staging.old_files}) {
    if (!*files) continue;
    for (const std::string& name : names_in(files->get()).value_or(std::vector<std::string>{})) {
      unlinkat(files->get(), name.c_str(), 0);
    }
    *files = Descriptor();
  }
  unlinkat(staging.fd.get(), kNewFiles, AT_REMOVEDIR);
  unlinkat(staging.fd.get(), kOldFiles, AT_REMOVEDIR);
  unlinkat(dir_fd, staging.name.c_str(), AT_REMOVEDIR);
}

// What a killed run left in `name`, opened and locked when nothing else holds it and
// it holds nothing a set would not: this owner's directory with at most new/ of plain files
// and old/ of anything but directories.
std::optional<Staging> abandoned(int dir_fd, const std::string& name) {
  const auto status = status_of(dir_fd, name);
  if (!status || !S_ISDIR(status->st_mode) || status->st_uid != geteuid()) return std::nullopt;
  Staging staging{name, open_directory(dir_fd, name.c_str()), Descriptor(), Descriptor()};
  if (!staging.fd || flock(staging.fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  const auto parts = names_in(staging.fd.get());
  if (!parts) return std::nullopt;
  for (const std::string& part : *parts) {
    const bool is_new = part == kNewFiles;
    if (!is_new && part != kOldFiles) return std::nullopt;
    Descriptor files = open_directory(staging.fd.get(), part.c_str());
    if (!files) return std::nullopt;
    const auto names = names_in(files.get());
    if (!names) return std::nullopt;
    for (const std::string& file : *names) {
      const auto file_status = status_of(files.get(), file);
      if (!file_status || S_ISDIR(file_status->st_mode) ||
          (is_new && !S_ISREG(file_status->st_mode))) {
        return std::nullopt;
      }
    }
    (is_new ? staging.new_files : staging.old_files) = std::move(files);
  }
  return staging;
}

// Repairs what killed runs left in `dir_fd`: a set that was committed is moved into place
// whole, one that was not is dropped. Called with the directory locked.
void repair(int dir_fd) {
  for (const std::string& name : names_in(dir_fd).value_or(std::vector<std::string>{})) {
    if (!is_staging_name(name)) continue;
    std::optional<Staging> staging = abandoned(dir_fd, name);
    if (!staging) continue;
    if (staging->old_files && staging->new_files) {
      const SignalsHeldBack held_back;
      for (const std::string& file :
           names_in(staging->new_files.get()).value_or(std::vector<std::string>{})) {
        place(dir_fd, *staging, file);
      }
      fsync(dir_fd);
    }
    remove_staging(dir_fd, *staging);
  }
}

// A new staging directory in `dir_fd`, locked by this run. Returns it, or the errno.
std::variant<Staging, int> make_staging(int dir_fd) {
  for (int attempt = 0; attempt < kFreshNameTries; ++attempt) {
    const std::string name = std::string(kStagingPrefix) + fresh_suffix();
    if (mkdirat(dir_fd, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    Staging staging{name, open_directory(dir_fd, name.c_str()), Descriptor(), Descriptor()};
    int error = staging.fd ? 0 : errno;
    if (error == 0) lock(staging.fd.get(), LOCK_EX);  // where locks work; see DirectoryLock
    if (error == 0 && mkdirat(staging.fd.get(), kNewFiles, 0700) != 0) error = errno;
    if (error == 0) {
      staging.new_files = open_directory(staging.fd.get(), kNewFiles);
      if (!staging.new_files) error = errno;
    }
    if (error != 0) {
      remove_staging(dir_fd, staging);
      return error;
    }
    return staging;
  }
  return EEXIST;
}

// Writes one file into new/, on disk before it is closed. Returns 0 or the errno.
int write_new_file(const Staging& staging, const SetFile& file, const FileWriter& writer) {
  const int fd = openat(staging.new_files.get(), file.name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  return write_and_close(fd, file.bytes, [&](int to, std::span<const std::uint8_t> bytes) {
    const int error = writer(to, bytes);
    if (error != 0) return error;
    return fdatasync(to) == 0 ? 0 : errno;
  });
}

// Moves every file of the set into place, or none: on a failure what was placed goes back.
std::optional<std::string> commit(int dir_fd, const fs::path& dir, Staging& staging,
                                  std::span<const SetFile> files) {
  for (const SetFile& file : files) {
    const auto there = status_of(dir_fd, file.name);
    if (there && S_ISDIR(there->st_mode)) return cannot_write(dir / file.name, reason(EISDIR));
  }
  if (fsync(staging.new_files.get()) != 0 || fsync(staging.fd.get()) != 0) {
    return cannot_write_into(dir, errno);
  }
  // From here on a stopped run is finished by the next one.
  if (mkdirat(staging.fd.get(), kOldFiles, 0700) != 0) return cannot_write_into(dir, errno);
  staging.old_files = open_directory(staging.fd.get(), kOldFiles);
  if (!staging.old_files || fsync(staging.fd.get()) != 0) {
    const int error = errno;
    unlinkat(staging.fd.get(), kOldFiles, AT_REMOVEDIR);
    return cannot_write_into(dir, error);
  }
  std::vector<std::string> placed;
  for (const SetFile& file : files) {
    if (const int failed = place(dir_fd, staging, file.name); failed != 0) {
      put_back(dir_fd, staging, placed);
      unlinkat(staging.fd.get(), kOldFiles, AT_REMOVEDIR);
      return cannot_write(dir / file.name, reason(failed));
    }
    placed.push_back(file.name);
  }
  fsync(dir_fd);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_staged(const fs::path& dir, std::span<const SetFile> files,
                                        const FileWriter& writer, const StopRequested& stop) {
  const std::string stopped = stopped_in(dir);
  const Descriptor dir_fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return "cannot open " + quoted_for_message(dir.string()) + ": " + reason(errno);

  std::variant<Staging, int> made = EEXIST;
  {
    const DirectoryLock locked(dir_fd.get());
    if (locked.held()) repair(dir_fd.get());
    made = make_staging(dir_fd.get());
  }
  if (const int* error = std::get_if<int>(&made)) return cannot_write_into(dir, *error);
  Staging& staging = std::get<Staging>(made);

  std::optional<std::string> problem;
  for (const SetFile& file : files) {
    if (stop()) {
      problem = stopped;
      break;
    }
    if (const int error = write_new_file(staging, file, writer); error != 0) {
      problem = cannot_write(dir / file.name, reason(error));
      break;
    }
  }
  const DirectoryLock locked(dir_fd.get());
  const SignalsHeldBack held_back;
  // A signal that came while the files were written is seen here at the latest.
  if (!problem && stop()) problem = stopped;
  if (!problem) problem = commit(dir_fd.get(), dir, staging, files);
  remove_staging(dir_fd.get(), staging);
  return problem;
}

}  // namespace kerbwise
