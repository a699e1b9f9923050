/*
 * Turns a comparison of a page with its stored PNG into a message, where an empty string means a
 * match. The stored image is read back to colour numbers first, so only pixels count, not how the
 * PNG was encoded. Each fault also tries to save the page to disk, and the message tells whether
 * that worked.
 */
#include "tests/support/golden_page.h"

#include <filesystem>
#include <optional>

#include "tests/support/image_files.h"

namespace kerbwise::testing {

namespace {

namespace fs = std::filesystem;

// The golden image of that name, where the tests look for it.
fs::path golden_file(std::string_view name) {
  return fs::path(KERBWISE_GOLDEN_DIR) / (std::string(name) + ".png");
}

}  // namespace

std::string golden_page_fault(const Page& page, std::string_view name) {
  const fs::path golden = golden_file(name);
  if (!fs::exists(golden)) {
    if (!write_page_png(page, golden))
      return "no golden image " + golden.string() + ", and none could be written";
    // Saving a candidate still counts as a fault, so the first run for a new name fails; the next
    // run finds the file and compares with it.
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
