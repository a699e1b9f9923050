#include "export/sign_export.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/host.h"
#include "platform/screen.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

// The export draws on pages nobody looks at: nothing is shown and no key ever comes.
class OffscreenHost final : public Host {
 public:
  void present(const Image&) override {}
  std::optional<InputEvent> wait_for_input(std::optional<HostTime>) override { return {}; }
  HostTime now() const override { return {}; }
  double seconds_since_midnight() const override { return 0; }
  void beep() override {}
};

std::string sign_file_name(int sign_index) {
  const std::string number = std::to_string(sign_index);
  return "sign" + std::string(number.size() < 2 ? 1 : 0, '0') + number + ".png";
}

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// A file that is only complete once it has been renamed to its name; until then it lives
// under a temporary name next to it, which goes away again if the writing fails.
class PendingFile {
 public:
  explicit PendingFile(fs::path target)
      : target_(std::move(target)), temporary_(target_.string() + ".part") {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (!committed_) {
      std::error_code ignored;
      fs::remove(temporary_, ignored);
    }
  }

  const fs::path& temporary() const { return temporary_; }

  std::optional<std::string> commit() {
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) return "cannot write " + quoted(target_) + ": " + error.message();
    committed_ = true;
    return std::nullopt;
  }

  std::string failure(std::string_view reason) const {
    return "cannot write " + quoted(target_) + ": " + std::string(reason);
  }

 private:
  fs::path target_;
  fs::path temporary_;
  bool committed_ = false;
};

std::optional<std::string> write_png(const fs::path& target, const Page& page) {
  std::array<std::uint8_t, 3 * kPalette.size()> colour_map{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colour_map[3 * i] = kPalette[i].r;
    colour_map[3 * i + 1] = kPalette[i].g;
    colour_map[3 * i + 2] = kPalette[i].b;
  }

  PendingFile file(target);
  std::FILE* stream = std::fopen(file.temporary().c_str(), "wb");
  if (stream == nullptr) return file.failure(std::strerror(errno));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPageWidth;
  image.height = kPageHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  const bool encoded =
      png_image_write_to_stdio(&image, stream, 0, page.data(), kPageWidth, colour_map.data()) != 0;
  const std::string png_message = image.message;
  png_image_free(&image);
  const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!encoded) return file.failure(png_message);
  if (!flushed || !closed) return file.failure(std::strerror(flush_errno));
  return file.commit();
}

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

std::optional<std::string> write_text(const fs::path& target, const std::string& text) {
  PendingFile file(target);
  {
    std::ofstream stream(file.temporary(), std::ios::binary | std::ios::trunc);
    if (!stream) return file.failure(std::strerror(errno));
    stream << text;
    stream.close();
    if (!stream) return file.failure("the file could not be written completely");
  }
  return file.commit();
}

// Makes sure `dir` is a directory to write into, creating it if only it is missing.
std::optional<std::string> prepare_directory(const fs::path& dir) {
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
  fs::create_directory(dir, error);
  if (error) return "cannot create " + quoted(dir) + ": " + error.message();
  return std::nullopt;
}

std::optional<std::string> export_all(const fs::path& dir) {
  if (auto problem = prepare_directory(dir)) return problem;

  OffscreenHost host;
  Screen screen(host);
  screen.set_graphics_mode();
  for (int index = 1; index <= kSignCount; ++index) {
    draw_sign(screen, index);
    if (auto problem = write_png(dir / sign_file_name(index), screen.page(screen.active_page()))) {
      return problem;
    }
  }

  return write_text(dir / "index.html", study_sheet());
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

int export_signs(const std::filesystem::path& dir, std::ostream& errors) {
  if (dir.empty()) {
    errors << "kerbwise: cannot export the signs: no directory given\n";
    return 1;
  }
  if (const auto problem = export_all(dir)) {
    errors << "kerbwise: cannot export the signs: " << *problem << '\n';
    return 1;
  }
  return 0;
}

}  // namespace kerbwise
