#include "export/icon_png.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "export/fresh_file.h"
#include "export/png_memory.h"

namespace kerbwise {

std::optional<std::string> write_icon_png(const std::filesystem::path& target,
                                          const IconImage& icon) {
  const std::string failure = "cannot write \"" + target.string() + "\": ";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(icon.size);
  image.height = static_cast<png_uint_32>(icon.size);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> bytes;
  if (auto problem = encode_png(image, icon.rgba.data(), 4 * icon.size, nullptr, bytes)) {
    return failure + *problem;
  }
  if (const int error = replace_file(target, bytes); error != 0) {
    return failure + std::system_category().message(error);
  }
  return std::nullopt;
}

}  // namespace kerbwise
