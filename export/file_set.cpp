#include "export/file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "messages/message_text.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".kerbwise-staging-";
constexpr const char* kNewFiles = "new";
constexpr const char* kOldFiles = "old";
constexpr std::string_view kMarkPrefix = "mark-";

// Every message of a set is worded here: "cannot write "out/sign01.png": File too large".
std::string quoted(const fs::path& path) {
  return quoted_for_message(path.string());
}

std::string failed(std::string_view what, const fs::path& path, std::string_view why) {
  return std::string(what) + " " + quoted(path) + ": " + std::string(why);
}

std::string failed(std::string_view what, const fs::path& path, int error) {
  return failed(what, path, std::system_category().message(error));
}

std::string stopped(const fs::path& dir) {
  return "stopped; " + quoted(dir) + " is as it was";
}

// What a file status shows, for a message: "a file", "a FIFO".
std::string kind_of(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::regular:
      return "a file";
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "neither a file nor a directory";
  }
}

// What stands at `path`, for a message: "a file", "a link to "x", which does not exist".
std::string what_is_at(const fs::path& path) {
  std::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  if (!fs::is_symlink(own)) return kind_of(own);
  const std::string link = "a link to " + quoted(fs::read_symlink(path, error));
  const fs::file_status target = fs::status(path, error);
  if (target.type() == fs::file_type::not_found) return link + ", which does not exist";
  // A loop of links, or a folder on the way that may not be searched: not a missing target.
  if (!fs::status_known(target)) return link + ", which cannot be followed: " + error.message();
  return link + ", which is " + kind_of(target);
}

// Makes sure `dir` is a directory to write into, creating it if only it is missing; `created`
// tells whether it did.
std::optional<std::string> prepare_directory(const fs::path& dir, bool& created) {
  std::error_code error;
  if (fs::is_directory(fs::status(dir, error))) return std::nullopt;
  // A path such as "out/" names "out"; its parent is the one above that.
  const fs::path named = dir.has_filename() ? dir : dir.parent_path();
  if (fs::exists(fs::symlink_status(named, error))) {
    return quoted(dir) + " is not a directory: " + (named == dir ? "it" : quoted(named)) + " is " +
           what_is_at(named);
  }
  const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
  const fs::file_status parent_status = fs::status(parent, error);
  if (parent_status.type() == fs::file_type::not_found) {
    return failed("cannot create", dir, quoted(parent) + " does not exist");
  }
  if (!fs::status_known(parent_status)) {
    return failed("cannot create", dir, quoted(parent) + " cannot be reached: " + error.message());
  }
  if (!fs::is_directory(parent_status)) {
    return failed("cannot create", dir, quoted(parent) + " is not a directory");
  }
  created = fs::create_directory(dir, error);
  if (error) return failed("cannot create", dir, error.message());
  return std::nullopt;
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
int lock(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Holds the directory `fd` locked while it lives, if the file system can lock it at all; where
// it cannot, sets still work, only side by side they may interleave.
class DirectoryLock {
 public:
  explicit DirectoryLock(int fd) : fd_(fd), held_(lock(fd) == 0) {}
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

// The names in the open directory `fd`, or nothing when it cannot be read.
std::optional<std::vector<std::string>> names_in(int fd) {
  const int own = dup(fd);
  DIR* listing = own < 0 ? nullptr : fdopendir(own);
  if (listing == nullptr) {
    if (own >= 0) close(own);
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

// The mark of a staging folder: an empty file named for the folder's own inode, which a copy of
// the folder, however made, does not share. Empty, so that even a run that may not write a
// byte (a file size limit) marks its folder.
std::string mark_for(int staging_fd) {
  struct stat status {};
  if (fstat(staging_fd, &status) != 0) return {};
  return std::string(kMarkPrefix) + std::to_string(status.st_ino);
}

// FAT and exFAT make inode numbers up afresh at each mount; there the mark's form must do.
bool keeps_inode_numbers(int fd) {
  struct statfs file_system {};
  constexpr decltype(file_system.f_type) kFat = 0x4d44, kExFat = 0x2011bab0;
  return fstatfs(fd, &file_system) != 0 ||
         (file_system.f_type != kFat && file_system.f_type != kExFat);
}

bool is_mark(int staging_fd, const std::string& part) {
  if (!part.starts_with(kMarkPrefix)) return false;
  return !keeps_inode_numbers(staging_fd) || part == mark_for(staging_fd);
}

// A staging folder, open: its new/ and, once the set is committed, its old/.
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

// Removes a staging folder with everything in it: only what a set puts there.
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
  for (const std::string& part : names_in(staging.fd.get()).value_or(std::vector<std::string>{})) {
    if (is_mark(staging.fd.get(), part)) unlinkat(staging.fd.get(), part.c_str(), 0);
  }
  unlinkat(dir_fd, staging.name.c_str(), AT_REMOVEDIR);
}

// What a killed run left at `name`, opened and locked: this owner's marked staging folder that
// nothing else holds, with at most new/ of plain files and old/ of anything but directories,
// each named as a file of `set`. Otherwise why it is not one, or "" for one a running set holds.
std::variant<Staging, std::string> abandoned(int dir_fd, const std::string& name,
                                             std::span<const SetFile> set) {
  const auto status = status_of(dir_fd, name);
  if (!status || !S_ISDIR(status->st_mode)) return "it is not a folder";
  if (status->st_uid != geteuid()) return "it belongs to another user";
  Staging staging{name, open_directory(dir_fd, name.c_str()), Descriptor(), Descriptor()};
  if (!staging.fd) return std::system_category().message(errno);
  if (flock(staging.fd.get(), LOCK_EX | LOCK_NB) != 0) return "";
  const auto parts = names_in(staging.fd.get());
  if (!parts) return "it cannot be read";
  // Empty, it is what a run killed before it could mark it left.
  if (!parts->empty() && std::none_of(parts->begin(), parts->end(), [&](const std::string& part) {
        return is_mark(staging.fd.get(), part);
      })) {
    return "it does not carry the mark of this program's staging folders";
  }
  const auto foreign = [](const fs::path& path) {
    return "it holds " + quoted(path) + ", which a set written here does not";
  };
  const auto in_set = [&](const std::string& file) {
    return std::any_of(set.begin(), set.end(), [&](const SetFile& f) { return f.name == file; });
  };
  for (const std::string& part : *parts) {
    if (is_mark(staging.fd.get(), part)) continue;
    const bool is_new = part == kNewFiles;
    Descriptor files =
        is_new || part == kOldFiles ? open_directory(staging.fd.get(), part.c_str()) : Descriptor();
    const auto names = files ? names_in(files.get()) : std::nullopt;
    if (!names) return foreign(part);
    for (const std::string& file : *names) {
      const auto file_status = status_of(files.get(), file);
      if (!in_set(file) || !file_status || S_ISDIR(file_status->st_mode) ||
          (is_new && !S_ISREG(file_status->st_mode))) {
        return foreign(fs::path(part) / file);
      }
    }
    (is_new ? staging.new_files : staging.old_files) = std::move(files);
  }
  return staging;
}

// Repairs what killed runs left in `dir_fd`: a set that was committed is moved into place
// whole, one that was not is dropped. Called with the directory locked.
void repair(int dir_fd, const fs::path& dir, std::span<const SetFile> set,
            std::vector<std::string>& notes) {
  for (const std::string& name : names_in(dir_fd).value_or(std::vector<std::string>{})) {
    if (!is_staging_name(name)) continue;
    auto found = abandoned(dir_fd, name, set);
    if (const std::string* why = std::get_if<std::string>(&found)) {
      if (!why->empty()) notes.push_back("left " + quoted(dir / name) + " where it is: " + *why);
      continue;
    }
    Staging& staging = std::get<Staging>(found);
    if (staging.old_files && staging.new_files) {
      for (const std::string& file :
           names_in(staging.new_files.get()).value_or(std::vector<std::string>{})) {
        place(dir_fd, staging, file);
      }
      fsync(dir_fd);
    }
    remove_staging(dir_fd, staging);
  }
}

// A new staging folder in `dir_fd`, locked by this run and marked. Returns it, or the errno.
std::variant<Staging, int> make_staging(int dir_fd) {
  for (int attempt = 0; attempt < kFreshNameTries; ++attempt) {
    const std::string name = std::string(kStagingPrefix) + fresh_suffix();
    if (mkdirat(dir_fd, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    Staging staging{name, open_directory(dir_fd, name.c_str()), Descriptor(), Descriptor()};
    int error = staging.fd ? 0 : errno;
    if (error == 0) lock(staging.fd.get());  // where locks work; see DirectoryLock
    if (error == 0) {
      const int mark = openat(staging.fd.get(), mark_for(staging.fd.get()).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (mark < 0 || close(mark) != 0) error = errno;
    }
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
int write_new_file(const Staging& staging, const std::string& name,
                   std::span<const std::uint8_t> bytes, const FileWriter& writer) {
  const int fd = openat(staging.new_files.get(), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  return write_and_close(fd, bytes, [&](int to, std::span<const std::uint8_t> all) {
    const int error = writer(to, all);
    if (error != 0) return error;
    return fdatasync(to) == 0 ? 0 : errno;
  });
}

// Moves every file of the set into place, or none: on a failure what was placed goes back.
std::optional<std::string> commit(int dir_fd, const fs::path& dir, Staging& staging,
                                  std::span<const SetFile> files) {
  for (const SetFile& file : files) {
    const auto there = status_of(dir_fd, file.name);
    if (there && S_ISDIR(there->st_mode)) return failed("cannot write", dir / file.name, EISDIR);
  }
  if (fsync(staging.new_files.get()) != 0 || fsync(staging.fd.get()) != 0) {
    return failed("cannot write into", dir, errno);
  }
  // From here on a stopped run is finished by the next one.
  if (mkdirat(staging.fd.get(), kOldFiles, 0700) != 0) {
    return failed("cannot write into", dir, errno);
  }
  staging.old_files = open_directory(staging.fd.get(), kOldFiles);
  if (!staging.old_files || fsync(staging.fd.get()) != 0) {
    const int error = errno;
    unlinkat(staging.fd.get(), kOldFiles, AT_REMOVEDIR);
    return failed("cannot write into", dir, error);
  }
  std::vector<std::string> placed;
  for (const SetFile& file : files) {
    if (const int error = place(dir_fd, staging, file.name); error != 0) {
      put_back(dir_fd, staging, placed);
      unlinkat(staging.fd.get(), kOldFiles, AT_REMOVEDIR);
      return failed("cannot write", dir / file.name, error);
    }
    placed.push_back(file.name);
  }
  fsync(dir_fd);
  return std::nullopt;
}

// Writes `files` into the existing directory `dir`, after repairing or removing what killed
// runs left there.
std::optional<std::string> write_staged(const fs::path& dir, std::span<const SetFile> files,
                                        const SetWriting& how, std::vector<std::string>& notes) {
  const auto stop = [&] { return how.stop() || SignalsHeldBack::stop_signal_came(); };
  const Descriptor dir_fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return failed("cannot open", dir, errno);

  std::variant<Staging, int> made = EEXIST;
  {
    const DirectoryLock locked(dir_fd.get());
    if (locked.held()) repair(dir_fd.get(), dir, files, notes);
    made = make_staging(dir_fd.get());
  }
  if (const int* error = std::get_if<int>(&made)) return failed("cannot write into", dir, *error);
  Staging& staging = std::get<Staging>(made);

  std::optional<std::string> problem;
  std::vector<std::uint8_t> bytes;
  for (const SetFile& file : files) {
    if (stop()) {
      problem = stopped(dir);
      break;
    }
    bytes.clear();
    if (auto why = file.make(bytes)) {
      problem = failed("cannot write", dir / file.name, *why);
      break;
    }
    if (const int error = write_new_file(staging, file.name, bytes, how.write); error != 0) {
      problem = failed("cannot write", dir / file.name, error);
      break;
    }
  }
  const DirectoryLock locked(dir_fd.get());
  // A signal that came while the files were written is seen here at the latest.
  if (!problem && stop()) problem = stopped(dir);
  if (!problem) problem = commit(dir_fd.get(), dir, staging, files);
  remove_staging(dir_fd.get(), staging);
  return problem;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t held_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kStopSignals) sigaddset(&signals, signal_number);
  sigaddset(&signals, SIGXFSZ);
  return signals;
}

}  // namespace

SetOutcome write_file_set(const fs::path& dir, std::span<const SetFile> files,
                          const SetWriting& how) {
  const SignalsHeldBack held_back;
  SetOutcome outcome;
  bool created = false;
  outcome.failure = prepare_directory(dir, created);
  if (outcome.failure) return outcome;
  outcome.failure = write_staged(dir, files, how, outcome.notes);
  if (outcome.failure && created) {
    std::error_code ignored;
    fs::remove(dir, ignored);  // only while empty, as the failed set left it
  }
  return outcome;
}

SignalsHeldBack::SignalsHeldBack() {
  const sigset_t held = held_signals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldBack::~SignalsHeldBack() {
  // A write past the file size limit left SIGXFSZ waiting; the write's failure has told of it.
  sigset_t file_size;
  sigemptyset(&file_size);
  sigaddset(&file_size, SIGXFSZ);
  const timespec no_wait{};
  while (sigtimedwait(&file_size, nullptr, &no_wait) == SIGXFSZ) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool SignalsHeldBack::stop_signal_came() {
  sigset_t pending;
  sigpending(&pending);
  return std::any_of(std::begin(kStopSignals), std::end(kStopSignals), [&](int signal_number) {
    // A held-back signal waits even when ignored (nohup's SIGHUP); ignored, it stops nothing.
    struct sigaction action {};
    sigaction(signal_number, nullptr, &action);
    return sigismember(&pending, signal_number) == 1 && action.sa_handler != SIG_IGN;
  });
}

}  // namespace kerbwise
