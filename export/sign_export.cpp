#include "export/sign_export.h"

#include <string>
#include <vector>

#include "export/png_memory.h"
#include "export/study_sheet.h"
#include "platform/page.h"
#include "signs/signs.h"

namespace kerbwise {

int export_signs(const std::filesystem::path& dir, std::ostream& errors,
                 const ExportOptions& options) {
  if (dir.empty()) {
    errors << "kerbwise: cannot export the signs: no directory given\n";
    return 1;
  }
  const bool raw = options.picture_size == PictureSize::page;
  std::vector<SetFile> files;
  for (int index = 1; index <= kSignCount; ++index) {
    files.push_back({sign_picture_file(index), [index, raw](std::vector<std::uint8_t>& bytes) {
                       const Page& page = sign_picture(index);
                       if (raw) return encode_palette_png(page.data(), kPageWidth, kPageHeight, bytes);
                       const std::vector<std::uint8_t> screen = enlarged_to_screen(page.data());
                       return encode_palette_png(screen.data(), kScreenWidth, kScreenHeight, bytes);
                     }});
  }
  files.push_back({"index.html", [raw](std::vector<std::uint8_t>& bytes) {
                     const std::string sheet = raw ? study_sheet(kPageWidth, kPageHeight)
                                                   : study_sheet(kScreenWidth, kScreenHeight);
                     bytes.assign(sheet.begin(), sheet.end());
                     return std::optional<std::string>();
                   }});
  const SetOutcome outcome = write_file_set(dir, files, options.writing);
  for (const std::string& note : outcome.notes) errors << "kerbwise: " << note << '\n';
  if (outcome.failure) errors << "kerbwise: cannot export the signs: " << *outcome.failure << '\n';
  return outcome.failure ? 1 : 0;
}

}  // namespace kerbwise
