#include "export/sign_export.h"

#include <optional>
#include <string>
#include <vector>

#include "drawing/page.h"
#include "export/file_set.h"
#include "export/png_memory.h"
#include "export/study_sheet.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> encode_picture(const Page& page, PictureSize size,
                                          std::vector<std::uint8_t>& bytes) {
  if (size == PictureSize::page) {
    return encode_palette_png(page.data(), kPageWidth, kPageHeight, bytes);
  }
  const std::vector<std::uint8_t> screen = enlarged_to_screen(page.data());
  return encode_palette_png(screen.data(), kScreenWidth, kScreenHeight, bytes);
}

// Every file of the set, made in memory before anything is written; nothing once `stop` asks.
std::optional<std::string> make_set(const fs::path& dir, const ExportOptions& options,
                                    std::vector<SetFile>& files) {
  for (int index = 1; index <= kSignCount; ++index) {
    if (options.stop()) return stopped_in(dir);
    SetFile& file = files.emplace_back(SetFile{sign_picture_file(index), {}});
    if (auto problem = encode_picture(sign_picture(index), options.picture_size, file.bytes)) {
      return cannot_write(dir / file.name, *problem);
    }
  }
  const std::string sheet = options.picture_size == PictureSize::page
                                ? study_sheet(kPageWidth, kPageHeight)
                                : study_sheet(kScreenWidth, kScreenHeight);
  files.push_back(SetFile{"index.html", std::vector<std::uint8_t>(sheet.begin(), sheet.end())});
  return std::nullopt;
}

std::optional<std::string> export_all(const fs::path& dir, const ExportOptions& options) {
  std::vector<SetFile> files;
  if (auto problem = make_set(dir, options, files)) return problem;
  return write_file_set(dir, files, options.write, options.stop);
}

}  // namespace

int export_signs(const std::filesystem::path& dir, std::ostream& errors,
                 const ExportOptions& options) {
  if (dir.empty()) {
    errors << "kerbwise: cannot export the signs: no directory given\n";
    return 1;
  }
  if (const auto problem = export_all(dir, options)) {
    errors << "kerbwise: cannot export the signs: " << *problem << '\n';
    return 1;
  }
  return 0;
}

}  // namespace kerbwise
