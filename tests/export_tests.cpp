#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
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

TEST_F(SignExport, EachPictureDecodesToExactlyThePageDrawSignLeaves) {
  ASSERT_EQ(export_to(root), 0);
  HeadlessHost host;
  Screen screen(host);
  screen.set_graphics_mode();
  for (int sign = 1; sign <= kSignCount; ++sign) {
    draw_sign(screen, sign);
    const Page& page = screen.page(0);
    const Decoded decoded = decode(root / sign_file(sign));
    ASSERT_EQ(decoded.width, kPageWidth) << sign;
    ASSERT_EQ(decoded.height, kPageHeight) << sign;
    int mismatches = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
      const Rgb expected = kPalette[page[i]];
      const Rgb got{decoded.rgb[3 * i], decoded.rgb[3 * i + 1], decoded.rgb[3 * i + 2]};
      if (got != expected) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "sign " << sign;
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
  // A directory in the way of the fifth picture makes its rename fail half way through.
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
      EXPECT_EQ(export_signs(dir, errors, failing_at(failing_file, ENOSPC)), 1);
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
  EXPECT_EQ(decode(root / "sign22.png").width, kPageWidth);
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
