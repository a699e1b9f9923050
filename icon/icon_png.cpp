/*
 * Encodes the icon to PNG bytes in memory before handing them to replace_file, so an encoding
 * failure returns before the target is touched.
 */
#include "icon/icon_png.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "export/fresh_file.h"
#include "export/png_memory.h"

namespace kerbwise {

std::optional<std::string> write_icon_png(const std::filesystem::path& target,
                                          const IconImage& icon) {
  const std::string failure = "cannot write \"" + target.string() + "\": ";
  std::vector<std::uint8_t> bytes;
  if (auto problem =
          encode_pixels_png(icon.size, icon.size, PNG_FORMAT_RGBA, icon.rgba.data(), bytes)) {
    return failure + *problem;
  }
  // Zero means success; any other value is a system error number, turned into text after the path.
  if (const int error = replace_file(target, bytes); error != 0) {
    return failure + std::system_category().message(error);
  }
  return std::nullopt;
}

}  // namespace kerbwise
