#pragma once

// Files that appear whole or not at all, in directories that others can write into too: each
// is written under a fresh name nobody could have planted a link or a FIFO at, then renamed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace kerbwise {

// Writes all of `bytes` to the open file `fd`; returns 0, or the errno of the failure.
using FileWriter = std::function<int(int fd, std::span<const std::uint8_t> bytes)>;

// The writer of every export: write(2) until all is written.
int write_whole(int fd, std::span<const std::uint8_t> bytes);

// Writes `bytes` to the open file `fd` through `writer` and closes `fd`. Returns 0, or the errno
// of the failure, be it reported by the writes or only when the file is closed.
int write_and_close(int fd, std::span<const std::uint8_t> bytes,
                    const FileWriter& writer = write_whole);

// A name part nobody can guess.
std::string fresh_suffix();

// How many fresh names are tried before giving up: each one is already taken only by chance.
inline constexpr int kFreshNameTries = 100;

// An open file that did not exist before under a fresh name beginning with `stem` in the
// directory `dir_fd`: never a link, a FIFO or anything else that was there already. Its mode
// is that of any new file (0666 less the umask). Returns the descriptor, or minus the errno;
// `name` is the name it got.
int create_fresh(int dir_fd, const std::string& stem, std::string& name);

// Puts `bytes` at `target` as one complete file: written beside it under a fresh name, then
// renamed over whatever `target` was. Returns 0, or the errno of the failure, after which
// nothing new is left in the directory.
int replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace kerbwise
