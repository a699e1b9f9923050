/*
 * Encodes an icon with libpng into a sibling ".part" file and renames that over the target only
 * once encoding, flushing and closing have all succeeded. A failure on the way removes the partial
 * file and comes back as a message, and success as nullopt.
 */
#include "export/icon_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace kerbwise {

std::optional<std::string> write_icon_png(const std::filesystem::path& target,
                                          const IconImage& icon) {
  const std::string failure = "cannot write \"" + target.string() + "\": ";
  const std::filesystem::path temporary = target.string() + ".part";
  std::FILE* stream = std::fopen(temporary.c_str(), "wb");
  if (stream == nullptr) return failure + std::strerror(errno);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(icon.size);
  image.height = static_cast<png_uint_32>(icon.size);
  image.format = PNG_FORMAT_RGBA;
  // The stride is 4 bytes a pixel, so 64 for a 16-pixel icon; RGBA needs no colour map, hence the
  // nullptr.
  const bool encoded =
      png_image_write_to_stdio(&image, stream, 0, icon.rgba.data(), 4 * icon.size, nullptr) != 0;
  const std::string png_message = image.message;
  png_image_free(&image);
  const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(stream) == 0;

  std::error_code ignored;
  if (!encoded || !flushed || !closed) {
    std::filesystem::remove(temporary, ignored);
    // libpng's own message explains a failed encoding; errno serves only when the encoding went
    // through.
    return failure + (encoded ? std::strerror(flush_errno) : png_message);
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, ignored);
    return failure + error.message();
  }
  return std::nullopt;
}

}  // namespace kerbwise
