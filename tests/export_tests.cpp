#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/sign_export.h"
#include "export/study_sheet.h"
#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "signs/signs.h"

namespace kerbwise {
namespace {

namespace fs = std::filesystem;

std::string sign_file(int sign) {
  std::string name = std::to_string(sign);
  if (name.size() < 2) name = "0" + name;
  return "sign" + name + ".png";
}

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::string contents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded decode(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded decoded;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
    ADD_FAILURE() << file << ": " << image.message;
    return decoded;
  }
  image.format = PNG_FORMAT_RGB;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << file << ": " << image.message;
  }
  png_image_free(&image);
  return decoded;
}

class SignExport : public ::testing::Test {
 protected:
  SignExport() {
    std::string pattern = (fs::temp_directory_path() / "kerbwise-export-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~SignExport() override { fs::remove_all(root); }

  // At the page's size, quicker to make than the screen's, where the size does not matter.
  int export_to(const fs::path& dir, SetWriting writing = {}) {
    return export_signs(dir, errors, {.picture_size = PictureSize::page, .writing = writing});
  }

  fs::path root;
  std::ostringstream errors;
};

std::set<std::string> all_export_files() {
  std::set<std::string> names{"index.html"};
  for (int sign = 1; sign <= kSignCount; ++sign) names.insert(sign_file(sign));
  return names;
}

TEST_F(SignExport, CreatesTheDirectoryAndWritesEveryPictureAndTheSheet) {
  const fs::path dir = root / "out";
  EXPECT_EQ(export_to(dir), 0);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(listing(dir), all_export_files());
  // Again into the same directory: the files are replaced, nothing else appears.
  EXPECT_EQ(export_to(dir), 0);
  EXPECT_EQ(listing(dir), all_export_files());
  // A trailing separator names the same kind of directory.
  EXPECT_EQ(export_to(root / "slashed/"), 0);
  EXPECT_EQ(listing(root / "slashed"), all_export_files());
}

// Temporary files are made private by default in many libraries; the set must not be.
TEST_F(SignExport, EachFileHasTheModeOfAnyNewFile) {
  const mode_t previous = umask(027);
  const int status = export_to(root);
  umask(previous);
  ASSERT_EQ(status, 0);
  for (const std::string& name : all_export_files()) {
    EXPECT_EQ(fs::status(root / name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << name;
  }
}

// Each picture, at either size, holds exactly the page draw_sign leaves: at the screen's size
// every 5 × 6 block is one colour, that of its page pixel; raw, every pixel is the page's.
TEST_F(SignExport, EachPictureDecodesToExactlyThePageDrawSignLeavesAtItsSize) {
  struct Case {
    PictureSize size;
    int width, height;  // of the picture
  };
  for (const Case& c : {Case{PictureSize::screen, 1600, 1200}, Case{PictureSize::page, 320, 200}}) {
    const fs::path dir = root / std::to_string(c.width);
    ASSERT_EQ(export_signs(dir, errors, {.picture_size = c.size}), 0) << errors.str();
    const int block_width = c.width / kPageWidth;
    const int block_height = c.height / kPageHeight;
    HeadlessHost host;
    Screen screen(host);
    screen.set_graphics_mode();
    for (int sign = 1; sign <= kSignCount; ++sign) {
      draw_sign(screen, sign);
      const Page& page = screen.page(0);
      const Decoded decoded = decode(dir / sign_file(sign));
      ASSERT_EQ(decoded.width, c.width) << sign;
      ASSERT_EQ(decoded.height, c.height) << sign;
      int mismatches = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const Rgb expected = kPalette[page[(y / block_height) * kPageWidth + x / block_width]];
          const std::uint8_t* got = &decoded.rgb[3 * (static_cast<std::size_t>(y) * c.width + x)];
          if (Rgb{got[0], got[1], got[2]} != expected) ++mismatches;
        }
      }
      EXPECT_EQ(mismatches, 0) << "sign " << sign << " at " << c.width << "x" << c.height;
    }
  }
}

TEST_F(SignExport, StudySheetShowsEachPictureWithItsLetterAndName) {
  ASSERT_EQ(export_to(root), 0);
  const std::string html = contents(root / "index.html");
  std::size_t position = 0;
  for (int sign = 1; sign <= kSignCount; ++sign) {
    const std::string picture = "src=\"" + sign_file(sign) + "\"";
    const std::string caption = "<span class=\"letter\">" + std::string(1, answer_letter(sign)) +
                                "</span>" + html_escaped(sign_name(sign)) + "</p>";
    // In sign order, each picture followed by its caption.
    position = html.find(picture, position);
    ASSERT_NE(position, std::string::npos) << picture;
    position = html.find(caption, position);
    ASSERT_NE(position, std::string::npos) << caption;
  }
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
}

// The printed card: the box of every pixel that is not black, 6 page pixels wider and 5 higher
// on each side (30 pixels of the 1600 x 1200 picture both ways) where the page has room.
TEST(SignCard, HoldsEveryPixelThatIsNotBlackWithTheMarginThePageHasRoomFor) {
  struct Case {
    const char* what;
    std::vector<Point> lit;
    PageBox card;
  };
  const Case cases[] = {
      {"nothing but black: the whole page", {}, {0, 0, kPageWidth, kPageHeight}},
      {"one pixel", {{100, 50}}, {94, 45, 13, 11}},
      {"two pixels apart", {{100, 50}, {200, 120}}, {94, 45, 113, 81}},
      {"at the top left corner", {{0, 0}}, {0, 0, 7, 6}},
      {"at the bottom right corner", {{319, 199}}, {313, 194, 7, 6}},
      {"across the page", {{3, 100}, {316, 100}}, {0, 95, kPageWidth, 11}},
  };
  for (const Case& c : cases) {
    Page page{};
    for (const Point& p : c.lit)
      page[static_cast<std::size_t>(p.y) * kPageWidth + p.x] = colour::red;
    EXPECT_EQ(sign_card(page), c.card) << c.what;
  }
}

TEST(SignCard, LeavesOutOnlyBlackOfEverySign) {
  for (int sign = 1; sign <= kSignCount; ++sign) {
    const Page page = sign_picture(sign);
    const PageBox card = sign_card(page);
    int left_out = 0;
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        const bool inside = x >= card.left && x < card.left + card.width && y >= card.top &&
                            y < card.top + card.height;
        if (!inside && page[static_cast<std::size_t>(y) * kPageWidth + x] != colour::black) {
          ++left_out;
        }
      }
    }
    EXPECT_EQ(left_out, 0) << "sign " << sign;
    // None of the signs fills its screen: each card spares some of the black.
    EXPECT_LT(card.width * card.height, kPageWidth * kPageHeight * 3 / 5) << "sign " << sign;
  }
}

TEST(HtmlEscaped, ReplacesTheCharactersThatMeanSomethingInHtml) {
  const std::pair<std::string, std::string> cases[] = {
      {"NO U-TURN", "NO U-TURN"},           {"A&B", "A&amp;B"},   {"<b>", "&lt;b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"}, {"it's", "it&#39;s"}, {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(html_escaped(text), escaped) << text;
}

TEST_F(SignExport, ADirectoryThatCannotBeUsedFailsWithAMessageAndLeavesNothing) {
  const fs::path file = root / "plain-file";
  std::ofstream(file) << "not a directory";
  const fs::path cases[] = {
      root / "missing" / "out",  // its parent does not exist
      file / "sub",              // its parent is a file
      file,                      // it is a file
      fs::path(),                // no directory at all
  };
  for (const fs::path& dir : cases) {
    errors.str("");
    EXPECT_NE(export_to(dir), 0) << dir;
    const std::string message = errors.str();
    EXPECT_EQ(message.rfind("kerbwise: ", 0), 0u) << message;
    EXPECT_EQ(message.back(), '\n') << message;
    if (!dir.empty()) {
      EXPECT_NE(message.find(dir.string()), std::string::npos) << message;
    }
    EXPECT_EQ(listing(root), (std::set<std::string>{"plain-file"})) << dir;
    EXPECT_EQ(contents(file), "not a directory");
  }
}

// What stands in the way of the directory is named, not reported as "File exists".
TEST_F(SignExport, SomethingInTheWayOfTheDirectoryIsNamed) {
  std::ofstream(root / "plain-file") << "not a directory";
  fs::create_symlink(root / "nowhere", root / "dangling");
  fs::create_symlink(root / "plain-file", root / "to-file");
  fs::create_symlink(root / "loop", root / "loop");
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
  const auto quoted = [&](const std::string& name) { return "\"" + (root / name).string() + "\""; };
  const std::pair<std::string, std::string> cases[] = {
      {"plain-file", quoted("plain-file") + " is not a directory: it is a file"},
      {"plain-file/",
       quoted("plain-file/") + " is not a directory: " + quoted("plain-file") + " is a file"},
      {"dangling", quoted("dangling") + " is not a directory: it is a link to " +
                       quoted("nowhere") + ", which does not exist"},
      {"dangling/", quoted("dangling/") + " is not a directory: " + quoted("dangling") +
                        " is a link to " + quoted("nowhere") + ", which does not exist"},
      {"to-file", quoted("to-file") + " is not a directory: it is a link to " +
                      quoted("plain-file") + ", which is a file"},
      {"fifo/", quoted("fifo/") + " is not a directory: " + quoted("fifo") + " is a FIFO"},
      // A loop of links exists: it is named as what it is, not as missing.
      {"loop", quoted("loop") + " is not a directory: it is a link to " + quoted("loop") +
                   ", which cannot be followed: Too many levels of symbolic links"},
      {"loop/out", "cannot create " + quoted("loop/out") + ": " + quoted("loop") +
                       " cannot be reached: Too many levels of symbolic links"},
  };
  const auto before = listing(root);
  for (const auto& [dir, said] : cases) {
    errors.str("");
    EXPECT_EQ(export_to(root / dir), 1) << dir;
    EXPECT_EQ(errors.str(), "kerbwise: cannot export the signs: " + said + "\n");
    EXPECT_EQ(listing(root), before) << dir;
  }
}

// Every file of a previous export, each replaced by a text that names it, so that a test can
// tell the old set from a new one.
std::map<std::string, std::string> plant_old_set(const fs::path& dir) {
  std::map<std::string, std::string> old;
  for (const std::string& name : all_export_files()) {
    old[name] = "old " + name;
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << old[name];
  }
  return old;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    const std::string text = entry.is_regular_file() ? contents(entry.path()) : "(not a file)";
    files[name] = text.starts_with("old ") || text.starts_with("(") ? text : "(a new file)";
  }
  return files;
}

TEST_F(SignExport, AFileThatCannotBeMovedIntoPlaceLeavesTheDirectoryAsItWas) {
  // A directory in the way of the fifth picture: nothing may move, not even the first four.
  plant_old_set(root);
  fs::remove(root / "sign05.png");
  fs::create_directories(root / "sign05.png" / "keep");
  const auto before = snapshot(root);
  EXPECT_EQ(export_to(root), 1);
  EXPECT_EQ(errors.str(), "kerbwise: cannot export the signs: cannot write \"" +
                              (root / "sign05.png").string() + "\": Is a directory\n");
  EXPECT_EQ(snapshot(root), before);
  EXPECT_TRUE(fs::is_directory(root / "sign05.png" / "keep"));
}

// A writer that writes half of its `failing_file`th file (counted from 0) and then fails with
// `error`, as a full disk would; every other file it writes whole.
FileWriter failing_at(int failing_file, int error) {
  auto files = std::make_shared<int>(0);
  return [=](int fd, std::span<const std::uint8_t> bytes) {
    if ((*files)++ != failing_file) return write_whole(fd, bytes);
    write_whole(fd, bytes.first(bytes.size() / 2));
    return error;
  };
}

TEST_F(SignExport, AWriteThatFailsLeavesTheDirectoryAsItWas) {
  const std::pair<int, std::string> failures[] = {
      {0, sign_file(1)}, {10, sign_file(11)}, {kSignCount, "index.html"}};
  for (const auto& [failing_file, name] : failures) {
    const fs::path with_old_set = root / "old";
    fs::create_directory(with_old_set);
    plant_old_set(with_old_set);
    const fs::path empty = root / "empty";
    fs::create_directory(empty);
    const fs::path missing = root / "missing";
    for (const fs::path& dir : {with_old_set, empty, missing}) {
      const auto before = fs::exists(dir) ? snapshot(dir) : std::map<std::string, std::string>{};
      errors.str("");
      EXPECT_EQ(export_to(dir, {.write = failing_at(failing_file, ENOSPC)}), 1);
      EXPECT_EQ(errors.str(), "kerbwise: cannot export the signs: cannot write \"" +
                                  (dir / name).string() + "\": No space left on device\n");
      if (dir == missing) {
        EXPECT_FALSE(fs::exists(dir)) << name;
      } else {
        EXPECT_EQ(snapshot(dir), before) << dir << ", " << name;
      }
    }
    fs::remove_all(with_old_set);
    fs::remove_all(empty);
  }
}

// A stop asked for at any step before the files move into place gives the set up: the
// directory is as it was, with no trace of the writing, and one the export made is gone.
TEST_F(SignExport, AStopAtAnyStepLeavesTheDirectoryAsItWas) {
  int steps = 0;
  const auto count = [&] {
    ++steps;
    return false;
  };
  ASSERT_EQ(export_to(root / "counted", {.stop = count}), 0) << errors.str();
  ASSERT_GT(steps, kSignCount);
  for (int stop_at = 1; stop_at <= steps; ++stop_at) {
    const fs::path dir = root / "signs";
    fs::remove_all(dir);
    if (stop_at % 2 == 0) {
      fs::create_directory(dir);
      plant_old_set(dir);
    }
    const auto before = fs::exists(dir) ? snapshot(dir) : std::map<std::string, std::string>{};
    int asked = 0;
    const auto stop = [&] { return ++asked >= stop_at; };
    errors.str("");
    EXPECT_EQ(export_to(dir, {.stop = stop}), 1);
    EXPECT_EQ(errors.str(), "kerbwise: cannot export the signs: stopped; \"" + dir.string() +
                                "\" is as it was\n");
    if (stop_at % 2 == 0) {
      EXPECT_EQ(snapshot(dir), before) << "stopped at step " << stop_at;
    } else {
      EXPECT_FALSE(fs::exists(dir)) << "stopped at step " << stop_at;
    }
  }
}

// How a child process ended, and what it wrote to the stream it was given.
struct Ending {
  int status = 0;  // as waitpid gives it
  std::string said;
};

// Runs `body` in a child process, which may die of a signal; what it writes to `said` comes
// back through a pipe, which no file size limit stops.
Ending in_child(const std::function<int(std::ostream& said)>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {-1, "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    std::ostringstream said;
    const int status = [&] {
      // As the program does: a stop signal ends it only once its message is out.
      const SignalsHeldBack held_back;
      const int result = body(said);
      const std::string text = said.str();
      if (write(pipe_fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return 99;
      }
      return result;
    }();
    _exit(status);
  }
  close(pipe_fds[1]);
  Ending ending;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    ending.said.append(buffer, got);
  close(pipe_fds[0]);
  waitpid(child, &ending.status, 0);
  return ending;
}

// A writer that writes each file whole, and on its `at`th file (counted from 1) does `then`.
FileWriter doing_at(int at, const std::function<void()>& then) {
  auto files = std::make_shared<int>(0);
  return [=](int fd, std::span<const std::uint8_t> bytes) {
    const int error = write_whole(fd, bytes);
    if (++*files == at) then();
    return error;
  };
}

// What an export killed outright (SIGKILL, a power loss) once it had written `written` files
// of its set leaves in `dir`: its staging folder, returned, with those files in its new/, each
// then made to hold "killed NAME". `moved` of them are then moved into place as a committed
// run moves them, the files they replace kept in its old/.
fs::path killed_export(const fs::path& dir, int written, int moved = 0) {
  const auto before = listing(dir);
  const Ending ending = in_child([&](std::ostream& said) {
    return export_signs(dir, said,
                        {.picture_size = PictureSize::page,
                         .writing = {.write = doing_at(written, [] { raise(SIGKILL); })}});
  });
  EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGKILL) << ending.said;
  fs::path staging;
  for (const std::string& name : listing(dir)) {
    if (!before.contains(name)) staging = dir / name;
  }
  const auto parts = listing(staging);
  EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
    return part.starts_with("mark-");
  })) << staging;
  // In the order of the set, which is the order they are written and moved in.
  std::vector<std::string> names;
  for (int sign = 1; sign <= kSignCount; ++sign) names.push_back(sign_file(sign));
  names.push_back("index.html");
  std::erase_if(names,
                [&](const std::string& name) { return !fs::exists(staging / "new" / name); });
  for (const std::string& name : names) {
    std::ofstream(staging / "new" / name, std::ios::trunc) << "killed " << name;
  }
  if (moved > 0) fs::create_directory(staging / "old");
  for (int i = 0; i < moved; ++i) {
    if (fs::exists(dir / names[i])) fs::rename(dir / names[i], staging / "old" / names[i]);
    fs::rename(staging / "new" / names[i], dir / names[i]);
  }
  return staging;
}

// The next export repairs what a killed one left: a set it had begun to move into place is
// finished, one it had not is dropped. Here the next export itself fails at its first file, so
// that what remains is the repair alone.
TEST_F(SignExport, WhatAKilledExportLeftIsFinishedOrDroppedByTheNextOne) {
  for (const bool committed : {false, true}) {
    const fs::path dir = root / (committed ? "committed" : "not-committed");
    fs::create_directory(dir);
    plant_old_set(dir);
    killed_export(dir, committed ? kSignCount + 1 : 10, committed ? 10 : 0);
    errors.str("");
    EXPECT_EQ(export_to(dir, {.write = failing_at(0, ENOSPC)}), 1);
    EXPECT_EQ(listing(dir), all_export_files());
    for (const std::string& name : all_export_files()) {
      EXPECT_EQ(contents(dir / name), (committed ? "killed " : "old ") + name) << name;
    }
  }
}

// Every path under `dir`, with what each holds: a file's text, "(folder)" or "(link to X)".
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const fs::path& path = entry.path();
    paths[path] = entry.is_symlink()     ? "(link to " + fs::read_symlink(path).string() + ")"
                  : entry.is_directory() ? "(folder)"
                                         : contents(path);
  }
  return paths;
}

// A folder that looks like a staging folder, as a copy of one handed on would, but is not this
// program's: new/ and old/ holding a teacher's files.
void plant_look_alike(const fs::path& dir) {
  const fs::path look_alike = dir / ".kerbwise-staging-abcdefghij";
  fs::create_directories(look_alike / "new");
  fs::create_directory(look_alike / "old");
  std::ofstream(look_alike / "new" / "notes.txt") << "new notes";
  std::ofstream(look_alike / "new" / ".htaccess") << "Deny from all";
  std::ofstream(dir / "notes.txt") << "the teacher's notes";
}

// Only what is plainly a killed export's staging folder is touched: one of this owner, marked
// as this program's, holding nothing but files of the set. Nothing of another name or kind,
// nothing behind a link, no copy of a staging folder, nothing with other files in it, and
// nothing an export still running holds locked; each but the last is named in a message.
TEST_F(SignExport, LeftoversThatAreNotPlainlyAKilledExportsAreLeftAlone) {
  const std::string prefix = ".kerbwise-staging-";
  const auto killed_as = [&](const std::string& suffix) {
    const fs::path staging = root / (prefix + suffix);
    fs::rename(killed_export(root, 1), staging);
    return staging;
  };
  fs::create_directories(root / (prefix + "short") / "new");
  std::ofstream(root / (prefix + "AFile00000")) << "a file";
  std::ofstream(killed_as("Foreign000") / "notes.txt") << "someone's notes";
  std::ofstream(killed_as("Unlisted00") / "new" / "notes.txt") << "someone's notes";
  fs::create_directory(killed_as("Nested0000") / "new" / "inner");
  fs::create_directory(root / "elsewhere");
  fs::rename(killed_export(root, 1), root / "elsewhere" / "target");
  fs::create_directory_symlink(root / "elsewhere" / "target", root / (prefix + "ALink00000"));
  fs::copy(killed_as("Original00"), root / (prefix + "Copied0000"),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(root / (prefix + "Original00"));
  plant_look_alike(root);
  const int running = open(killed_as("Running000").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(running, LOCK_EX), 0);
  killed_as("Abandoned0");

  std::map<std::string, std::string> left;
  for (const auto& [path, held] : tree(root)) {
    if (path.find("Abandoned0") == std::string::npos) left[path] = held;
  }
  errors.str("");
  EXPECT_EQ(export_to(root), 0) << errors.str();
  close(running);
  auto after = tree(root);
  for (const std::string& name : all_export_files()) after.erase(root / name);
  EXPECT_EQ(after, left);
  const std::string said = errors.str();
  for (const std::string suffix : {"AFile00000", "Foreign000", "Unlisted00", "Nested0000",
                                   "ALink00000", "Copied0000", "abcdefghij"}) {
    EXPECT_NE(
        said.find("kerbwise: left \"" + (root / (prefix + suffix)).string() + "\" where it is: "),
        std::string::npos)
        << suffix << ": " << said;
  }
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 7) << said;
}

// A handed-on look-alike of a staging folder, and a file size limit that fails the export's
// first write: the export says both, and the directory is as it was.
TEST_F(SignExport, ALookAlikeUnderAFileSizeLimitLeavesTheDirectoryAsItWas) {
  plant_old_set(root);
  plant_look_alike(root);
  const auto before = tree(root);
  const Ending ending = in_child([&](std::ostream& said) {
    const rlimit no_bytes{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &no_bytes);
    return export_signs(root, said, {.picture_size = PictureSize::page});
  });
  EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 1) << ending.status;
  const std::string look_alike = (root / ".kerbwise-staging-abcdefghij").string();
  EXPECT_EQ(ending.said,
            "kerbwise: left \"" + look_alike +
                "\" where it is: it does not carry the mark of this program's staging folders\n"
                "kerbwise: cannot export the signs: cannot write \"" +
                (root / "sign01.png").string() + "\": File too large\n");
  EXPECT_EQ(tree(root), before);
}

// SIGINT, SIGTERM and SIGHUP stop an export, which puts the directory back as it was, says
// so, and then ends by that signal; one the program was started with ignored stays ignored.
TEST_F(SignExport, AStopSignalEndsTheExportByThatSignalOnceTheDirectoryIsAsItWas) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    plant_old_set(root);
    const auto before = tree(root);
    const Ending ending = in_child([&](std::ostream& said) {
      return export_signs(root, said,
                          {.picture_size = PictureSize::page,
                           .writing = {.write = doing_at(5, [=] { raise(signal_number); })}});
    });
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == signal_number)
        << "signal " << signal_number << ": status " << ending.status;
    EXPECT_EQ(ending.said, "kerbwise: cannot export the signs: stopped; \"" + root.string() +
                               "\" is as it was\n");
    EXPECT_EQ(tree(root), before) << "signal " << signal_number;
  }
  const Ending ignored = in_child([&](std::ostream& said) {
    signal(SIGHUP, SIG_IGN);
    return export_signs(root, said,
                        {.picture_size = PictureSize::page,
                         .writing = {.write = doing_at(5, [] { raise(SIGHUP); })}});
  });
  EXPECT_TRUE(WIFEXITED(ignored.status) && WEXITSTATUS(ignored.status) == 0) << ignored.said;
  for (const auto& [name, held] : snapshot(root)) EXPECT_EQ(held, "(a new file)") << name;
}

// Runs `body` in a child process and returns its exit status, or nothing when it has not
// ended within `limit` (the child is then killed), so that an export that blocks fails the
// test instead of hanging it.
std::optional<int> exit_status_within(std::chrono::seconds limit,
                                      const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>(-1);
}

// Anyone who can write to the directory can put something at a name the export might use;
// the export must neither write through it nor wait on it.
TEST_F(SignExport, ThingsPlantedAtTemporaryNamesAreNeitherFollowedNorOpened) {
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "precious";
  const std::pair<std::string, std::function<void(const fs::path&)>> cases[] = {
      {"a link to another file", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const auto& [what, plant] : cases) {
    const fs::path dir = root / "shared";
    fs::remove_all(dir);
    fs::create_directory(dir);
    plant(dir / "sign03.png.part");
    const auto status =
        exit_status_within(std::chrono::seconds(10), [&] { return export_to(dir); });
    ASSERT_TRUE(status.has_value()) << what << ": the export did not end";
    EXPECT_EQ(*status, 0) << what;
    EXPECT_EQ(contents(victim), "precious") << what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "sign03.png"))) << what;
    // What was planted is not the export's to remove.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "sign03.png.part"))) << what;
  }
}

TEST_F(SignExport, TwoExportsIntoOneDirectoryAtOnceBothSucceed) {
  for (int round = 0; round < 5; ++round) {
    std::ostringstream first_errors;
    std::ostringstream second_errors;
    int first = -1;
    int second = -1;
    const ExportOptions options{.picture_size = PictureSize::page};
    std::thread other([&] { second = export_signs(root, second_errors, options); });
    first = export_signs(root, first_errors, options);
    other.join();
    EXPECT_EQ(first, 0) << first_errors.str();
    EXPECT_EQ(second, 0) << second_errors.str();
    // Nothing else is left: no temporary file of either.
    EXPECT_EQ(listing(root), all_export_files());
  }
  EXPECT_EQ(decode(root / sign_file(kSignCount)).width, kPageWidth);
}

// A path is shown on one line, whatever it holds, so that the message stays one line.
TEST_F(SignExport, APathWithControlCharactersIsShownEscapedOnOneLine) {
  const fs::path dir = root / "two\nlines\x1b[2J" / "out";
  EXPECT_EQ(export_to(dir), 1);
  const std::string message = errors.str();
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  EXPECT_NE(message.find("two\\nlines\\x1b[2J/out"), std::string::npos) << message;
}

}  // namespace
}  // namespace kerbwise
