#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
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

  int export_to(const fs::path& dir) { return export_signs(dir, errors); }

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
      {0, "sign01.png"}, {10, "sign11.png"}, {22, "index.html"}};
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
      EXPECT_EQ(export_signs(dir, errors, {.write = failing_at(failing_file, ENOSPC)}), 1);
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
  ASSERT_EQ(export_signs(root / "counted", errors, {.stop = count}), 0) << errors.str();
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
    EXPECT_EQ(export_signs(dir, errors, {.picture_size = PictureSize::page, .stop = stop}), 1);
    EXPECT_EQ(errors.str(), "kerbwise: cannot export the signs: stopped; \"" + dir.string() +
                                "\" is as it was\n");
    if (stop_at % 2 == 0) {
      EXPECT_EQ(snapshot(dir), before) << "stopped at step " << stop_at;
    } else {
      EXPECT_FALSE(fs::exists(dir)) << "stopped at step " << stop_at;
    }
  }
}

// Puts in `dir` what an export killed part of the way (SIGKILL, a power loss) leaves in its
// staging directory `name`: the new files it had not moved into place yet, each holding
// "killed NAME", and once it had begun to move them, old/ with the files they replaced.
void plant_staging(const fs::path& dir, const std::string& name,
                   const std::vector<std::string>& new_files,
                   const std::optional<std::vector<std::string>>& kept_old_files) {
  const fs::path staging = dir / name;
  fs::create_directories(staging / "new");
  fs::permissions(staging, fs::perms::owner_all);
  for (const std::string& file : new_files)
    std::ofstream(staging / "new" / file) << "killed " << file;
  if (!kept_old_files) return;
  fs::create_directory(staging / "old");
  for (const std::string& file : *kept_old_files) {
    fs::rename(dir / file, staging / "old" / file);
    std::ofstream(dir / file) << "killed " << file;
  }
}

// The next export repairs what a killed one left: a set it had begun to move into place is
// finished, one it had not is dropped. Here the next export itself fails at its first file, so
// that what remains is the repair alone.
TEST_F(SignExport, WhatAKilledExportLeftIsFinishedOrDroppedByTheNextOne) {
  const std::set<std::string> all = all_export_files();
  const std::vector<std::string> names(all.begin(), all.end());
  const std::vector<std::string> first_ten(names.begin(), names.begin() + 10);
  const std::vector<std::string> the_rest(names.begin() + 10, names.end());
  for (const bool committed : {false, true}) {
    const fs::path dir = root / (committed ? "committed" : "not-committed");
    fs::create_directory(dir);
    plant_old_set(dir);
    if (committed) {
      plant_staging(dir, ".kerbwise-staging-Kil1edRun0", the_rest, first_ten);
    } else {
      plant_staging(dir, ".kerbwise-staging-Kil1edRun0", first_ten, std::nullopt);
    }
    errors.str("");
    EXPECT_EQ(export_signs(dir, errors, {.write = failing_at(0, ENOSPC)}), 1);
    EXPECT_EQ(listing(dir), all_export_files());
    for (const std::string& name : names) {
      EXPECT_EQ(contents(dir / name), (committed ? "killed " : "old ") + name) << name;
    }
  }
}

// Only what is plainly an abandoned staging directory of this owner is touched: nothing of
// another name or kind, nothing holding what an export would not put there, nothing behind a
// link, and nothing an export still running holds locked.
TEST_F(SignExport, LeftoversThatAreNotPlainlyAKilledExportsAreLeftAlone) {
  const std::string prefix = ".kerbwise-staging-";
  plant_staging(root, prefix + "short", {"sign01.png"}, std::nullopt);
  std::ofstream(root / (prefix + "AFile00000")) << "a file";
  plant_staging(root, prefix + "Foreign000", {"sign01.png"}, std::nullopt);
  std::ofstream(root / (prefix + "Foreign000") / "notes.txt") << "someone's notes";
  plant_staging(root, prefix + "Nested0000", {"sign01.png"}, std::nullopt);
  fs::create_directory(root / (prefix + "Nested0000") / "new" / "inner");
  fs::create_directory(root / "elsewhere");
  plant_staging(root / "elsewhere", "target", {"sign01.png"}, std::nullopt);
  fs::create_directory_symlink(root / "elsewhere" / "target", root / (prefix + "ALink00000"));
  plant_staging(root, prefix + "Running000", {"sign01.png"}, std::nullopt);
  const int running = open((root / (prefix + "Running000")).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(running, LOCK_EX), 0);
  plant_staging(root, prefix + "Abandoned0", {"sign01.png"}, std::nullopt);

  std::set<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().string().find("Abandoned0") == std::string::npos) left.insert(entry.path());
  }
  EXPECT_EQ(export_to(root), 0) << errors.str();
  close(running);
  std::set<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(root)) after.insert(entry.path());
  for (const std::string& name : all_export_files()) left.insert(root / name);
  EXPECT_EQ(after, left);
  EXPECT_EQ(contents(root / (prefix + "Foreign000") / "new" / "sign01.png"), "killed sign01.png");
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
        exit_status_within(std::chrono::seconds(10), [&] { return export_signs(dir, std::cerr); });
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
    std::thread other([&] { second = export_signs(root, second_errors); });
    first = export_signs(root, first_errors);
    other.join();
    EXPECT_EQ(first, 0) << first_errors.str();
    EXPECT_EQ(second, 0) << second_errors.str();
    // Nothing else is left: no temporary file of either.
    EXPECT_EQ(listing(root), all_export_files());
  }
  EXPECT_EQ(decode(root / "sign22.png").width, 1600);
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
