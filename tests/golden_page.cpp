#include "tests/golden_page.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "export/fresh_file.h"
#include "export/png_memory.h"

namespace kerbwise::testing {

namespace {

namespace fs = std::filesystem;

// The golden image of that name, where the tests look for it.
fs::path golden_file(std::string_view name) {
  return fs::path(KERBWISE_GOLDEN_DIR) / (std::string(name) + ".png");
}

// A page as a 16-colour palette PNG in the trainer's colours; false when it cannot be written.
// Written as the export writes its pages; only the reading below is the tests' own, so that a
// golden image is checked pixel by pixel whatever wrote it.
bool write_page_png(const Page& page, const fs::path& file) {
  std::vector<std::uint8_t> bytes;
  return !encode_palette_png(page.data(), kPageWidth, kPageHeight, bytes) &&
         replace_file(file, bytes) == 0;
}

// A PNG of a page, its colours read back to colour numbers; nothing when the file cannot be read,
// is not 320x200, or holds a colour outside the palette.
std::optional<Page> read_page_png(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  if (image.width != kPageWidth || image.height != kPageHeight) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!read) return std::nullopt;
  Page page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    const Rgb colour{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    const auto found = std::find(kPalette.begin(), kPalette.end(), colour);
    if (found == kPalette.end()) return std::nullopt;
    page[i] = static_cast<std::uint8_t>(found - kPalette.begin());
  }
  return page;
}

}  // namespace

std::string golden_page_fault(const Page& page, std::string_view name) {
  const fs::path golden = golden_file(name);
  if (!fs::exists(golden)) {
    if (!write_page_png(page, golden))
      return "no golden image " + golden.string() + ", and none could be written";
    return "no golden image " + golden.string() +
           " yet; the page is written there as a candidate: look at it and commit it if it is "
           "right";
  }
  const std::optional<Page> expected = read_page_png(golden);
  if (expected && *expected == page) return "";
  const fs::path actual = golden.parent_path() / (std::string(name) + "-actual.png");
  const bool written = write_page_png(page, actual);
  std::string fault = expected ? "the page differs from the golden image " + golden.string()
                               : "the golden image " + golden.string() + " is not a page";
  fault += written
               ? "; the page as drawn now is " + actual.string() +
                     ": compare the two, and replace the golden image only if the new one is right"
               : "; the page as drawn now could not be written to " + actual.string();
  return fault;
}

}  // namespace kerbwise::testing
