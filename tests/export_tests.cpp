#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/sign_export.h"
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

TEST_F(SignExport, AFileThatCannotBeWrittenLeavesNoPartOfItBehind) {
  // A directory in the way of the fifth picture makes its rename fail half way through.
  fs::create_directories(root / "sign05.png" / "keep");
  errors.str("");
  EXPECT_NE(export_to(root), 0);
  EXPECT_NE(errors.str().find("sign05.png"), std::string::npos) << errors.str();
  std::set<std::string> expected{"sign05.png"};
  for (int sign = 1; sign <= 4; ++sign) expected.insert(sign_file(sign));
  EXPECT_EQ(listing(root), expected);
  EXPECT_TRUE(fs::is_directory(root / "sign05.png" / "keep"));
}

}  // namespace
}  // namespace kerbwise
