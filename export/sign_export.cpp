#include "export/sign_export.h"

#include <optional>
#include <string>
#include <vector>

#include "export/file_set.h"
#include "export/offscreen_host.h"
#include "export/png_memory.h"
#include "export/study_sheet.h"
#include "platform/screen.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

namespace fs = std::filesystem;

// Every file of the set, made in memory before anything is written.
std::optional<std::string> make_set(const fs::path& dir, std::vector<SetFile>& files) {
  OffscreenHost host;
  Screen screen(host);
  screen.set_graphics_mode();
  for (int index = 1; index <= kSignCount; ++index) {
    draw_sign(screen, index);
    SetFile& file = files.emplace_back(SetFile{sign_picture_file(index), {}});
    if (auto problem = encode_palette_png(screen.page(screen.active_page()).data(), kPageWidth,
                                          kPageHeight, file.bytes)) {
      return cannot_write(dir / file.name, *problem);
    }
  }
  const std::string sheet = study_sheet();
  files.push_back(SetFile{"index.html", std::vector<std::uint8_t>(sheet.begin(), sheet.end())});
  return std::nullopt;
}

std::optional<std::string> export_all(const fs::path& dir, const FileWriter& writer) {
  std::vector<SetFile> files;
  if (auto problem = make_set(dir, files)) return problem;
  return write_file_set(dir, files, writer);
}

}  // namespace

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
