/*
 * Turns the sign pictures and the study sheet into one list of named files, each paired with a
 * function that fills in its bytes. The list goes to write_file_set as a single set, and its
 * outcome becomes lines on the error stream and the exit status. One picture size, chosen in the
 * options, governs both the pictures and the sheet.
 */
#include "export/sign_export.h"

#include <string>
#include <vector>

#include "export/png_memory.h"
#include "export/study_sheet.h"
#include "platform/page.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

std::optional<std::string> encode_picture(int sign_index, PictureSize size,
                                          std::vector<std::uint8_t>& bytes) {
  const Page page = sign_picture(sign_index);
  if (size == PictureSize::page) {
    return encode_palette_png(page.data(), kPageWidth, kPageHeight, bytes);
  }
  const std::vector<std::uint8_t> screen = enlarged_to_screen(page.data());
  return encode_palette_png(screen.data(), kScreenWidth, kScreenHeight, bytes);
}

// Has the same result type as encode_picture so that both fit the file list, though building the
// text reports no failure of its own.
std::optional<std::string> encode_sheet(PictureSize size, std::vector<std::uint8_t>& bytes) {
  const std::string sheet = size == PictureSize::page ? study_sheet(kPageWidth, kPageHeight)
                                                      : study_sheet(kScreenWidth, kScreenHeight);
  bytes.assign(sheet.begin(), sheet.end());
  return std::nullopt;
}

}  // namespace

int export_signs(const std::filesystem::path& dir, std::ostream& errors,
                 const ExportOptions& options) {
  if (dir.empty()) {
    errors << "kerbwise: cannot export the signs: no directory given\n";
    return 1;
  }
  const PictureSize size = options.picture_size;
  std::vector<SetFile> files;
  for (int index = 1; index <= kSignCount; ++index) {
    // The index is captured by value, because the function outlives this turn of the loop.
    files.push_back({sign_picture_file(index), [index, size](std::vector<std::uint8_t>& bytes) {
                       return encode_picture(index, size, bytes);
                     }});
  }
  files.push_back({"index.html",
                   [size](std::vector<std::uint8_t>& bytes) { return encode_sheet(size, bytes); }});
  const SetOutcome outcome = write_file_set(dir, files, options.writing);
  // Notes are printed even when the export succeeds, and do not change the status.
  for (const std::string& note : outcome.notes) errors << "kerbwise: " << note << '\n';
  if (outcome.failure) errors << "kerbwise: cannot export the signs: " << *outcome.failure << '\n';
  return outcome.failure ? 1 : 0;
}

}  // namespace kerbwise
