#include "export/file_set.h"

#include "command_line/message_text.h"
#include "export/staged_set.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) {
  return quoted_for_message(path.string());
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
  if (!fs::exists(target)) return link + ", which does not exist";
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

}  // namespace

std::string cannot_write(const fs::path& path, std::string_view why) {
  return "cannot write " + quoted(path) + ": " + std::string(why);
}

std::string stopped_in(const fs::path& dir) {
  return "stopped; " + quoted(dir) + " is as it was";
}

std::optional<std::string> write_file_set(const fs::path& dir, std::span<const SetFile> files,
                                          const FileWriter& writer, const StopRequested& stop) {
  bool created = false;
  if (auto problem = prepare_directory(dir, created)) return problem;
  auto problem = write_staged(dir, files, writer, stop);
  if (problem && created) {
    std::error_code ignored;
    fs::remove(dir, ignored);  // only while empty, as the failed set left it
  }
  return problem;
}

}  // namespace kerbwise
