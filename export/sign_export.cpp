#include "export/sign_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "export/offscreen_host.h"
#include "export/png_memory.h"
#include "platform/screen.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

std::string sign_file_name(int sign_index) {
  const std::string number = std::to_string(sign_index);
  return "sign" + std::string(number.size() < 2 ? 1 : 0, '0') + number + ".png";
}

std::string quoted(const fs::path& path) {
  return "\"" + escaped_for_message(path.string()) + "\"";
}

std::string reason(int error) {
  return std::system_category().message(error);
}

std::string cannot_write(const fs::path& path, std::string_view why) {
  return "cannot write " + quoted(path) + ": " + std::string(why);
}

// The directory of the export, held open: every file is made, replaced and removed relative to
// it, so the set stays together in the directory `dir` named when the export began.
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
    int error = writer(fd, bytes);
    // A file system may report a failed write only when the file is closed.
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) return cannot_write(dir_ / name, reason(error));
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

// One file of the set: its name in the directory and everything it holds.
struct SetFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::string study_sheet() {
  std::ostringstream html;
  html << R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>KERBWISE road signs</title>
<style>
  body { font-family: Helvetica, Arial, sans-serif; color: #000; background: #fff; margin: 2em; }
  h1 { font-size: 1.5em; margin: 0 0 0.3em; }
  .intro { margin: 0 0 1.5em; }
  ol { list-style: none; margin: 0; padding: 0; display: grid; gap: 1em;
       grid-template-columns: repeat(auto-fill, minmax(14em, 1fr)); }
  li { border: 1px solid #999; padding: 0.5em; break-inside: avoid; page-break-inside: avoid; }
  /* The trainer's pixels are 1.2 times taller than wide; at 4:3 the signs look as they do
     on its screen. */
  img { display: block; width: 100%; height: auto; aspect-ratio: 4 / 3;
        image-rendering: pixelated; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  .caption { margin: 0.5em 0 0; font-size: 1.05em; }
  .letter { display: inline-block; min-width: 1.6em; font-weight: bold; }
  @media print {
    body { margin: 0; }
    ol { grid-template-columns: repeat(3, 1fr); gap: 0.6em; }
  }
</style>
</head>
<body>
<h1>KERBWISE road signs</h1>
<p class="intro">The 22 signs of the trainer, each with the letter that names it in a test.</p>
<ol>
)";
  for (int index = 1; index <= kSignCount; ++index) {
    const std::string letter(1, answer_letter(index));
    const std::string name = html_escaped(sign_name(index));
    html << "<li><img src=\"" << sign_file_name(index) << "\" width=\"320\" height=\"240\" alt=\""
         << letter << ": " << name << "\">"
         << "<p class=\"caption\"><span class=\"letter\">" << letter << "</span>" << name
         << "</p></li>\n";
  }
  html << "</ol>\n</body>\n</html>\n";
  return html.str();
}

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

// Every file of the set, made in memory before anything is written.
std::optional<std::string> make_set(const fs::path& dir, std::vector<SetFile>& files) {
  OffscreenHost host;
  Screen screen(host);
  screen.set_graphics_mode();
  for (int index = 1; index <= kSignCount; ++index) {
    draw_sign(screen, index);
    SetFile& file = files.emplace_back(SetFile{sign_file_name(index), {}});
    if (auto problem = encode_palette_png(screen.page(screen.active_page()).data(), kPageWidth,
                                          kPageHeight, file.bytes)) {
      return cannot_write(dir / file.name, *problem);
    }
  }
  const std::string sheet = study_sheet();
  files.push_back(SetFile{"index.html", std::vector<std::uint8_t>(sheet.begin(), sheet.end())});
  return std::nullopt;
}

std::optional<std::string> write_set(const fs::path& dir, const std::vector<SetFile>& files,
                                     const FileWriter& writer) {
  const Directory directory(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd() < 0) return "cannot open " + quoted(dir) + ": " + reason(errno);
  PendingSet set(dir, directory.fd());
  for (const SetFile& file : files) {
    if (auto problem = set.write(file.name, file.bytes, writer)) return problem;
  }
  return set.move_into_place();
}

std::optional<std::string> export_all(const fs::path& dir, const FileWriter& writer) {
  std::vector<SetFile> files;
  if (auto problem = make_set(dir, files)) return problem;
  bool created = false;
  if (auto problem = prepare_directory(dir, created)) return problem;
  auto problem = write_set(dir, files, writer);
  if (problem && created) {
    std::error_code ignored;
    fs::remove(dir, ignored);  // only while empty, as the failed export left it
  }
  return problem;
}

}  // namespace

std::string html_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string escaped_for_message(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  const auto hex = [&](unsigned char byte) {
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xf];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
    if (byte == '\n') {
      escaped += "\\n";
    } else if (byte == '\t') {
      escaped += "\\t";
    } else if (byte == '\r') {
      escaped += "\\r";
    } else if (byte == '\\' || byte == '"') {
      escaped += '\\';
      escaped += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7f) {
      hex(byte);
    } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // U+0080 to U+009F in UTF-8: the 8-bit control characters, which a terminal obeys too.
      hex(byte);
      hex(next);
      ++i;
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

int export_signs(const std::filesystem::path& dir, std::ostream& errors, const FileWriter& write) {
  if (dir.empty()) {
    errors << "kerbwise: cannot export the signs: no directory given\n";
    return 1;
  }
  if (const auto problem = export_all(dir, write)) {
    errors << "kerbwise: cannot export the signs: " << *problem << '\n';
    return 1;
  }
  return 0;
}

}  // namespace kerbwise
