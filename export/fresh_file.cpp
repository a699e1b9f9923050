#include "export/fresh_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

namespace kerbwise {

int write_whole(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int write_and_close(int fd, std::span<const std::uint8_t> bytes, const FileWriter& writer) {
  int error = writer(fd, bytes);
  // A file system may report a failed write only when the file is closed.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// O_EXCL makes sure of a fresh name; an unguessable one keeps anyone from planting things in
// the way beforehand. Each thread draws its own, as exports may run side by side.
std::string fresh_suffix() {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string suffix(10, ' ');
  for (char& letter : suffix) letter = kLetters[engine() % kLetters.size()];
  return suffix;
}

int create_fresh(int dir_fd, const std::string& stem, std::string& name) {
  for (int attempt = 0; attempt < kFreshNameTries; ++attempt) {
    name = stem + fresh_suffix();
    const int fd =
        openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

int replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return errno;
  const std::string name = target.filename().string();
  std::string temporary;
  int error = 0;
  const int fd = create_fresh(dir_fd, "." + name + ".", temporary);
  if (fd < 0) {
    error = -fd;
  } else {
    error = write_and_close(fd, bytes);
    if (error == 0 && renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0) {
      error = errno;
    }
    if (error != 0) unlinkat(dir_fd, temporary.c_str(), 0);
  }
  close(dir_fd);
  return error;
}

}  // namespace kerbwise
