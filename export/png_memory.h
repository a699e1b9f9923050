#pragma once

// PNG files encoded in memory, so that they can be written whole under a fresh name.

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kerbwise {

// Encodes the rows of `pixels` as `image` describes them (its version, size and format set)
// into `bytes`, and frees `image`. Returns libpng's reason when it fails.
inline std::optional<std::string> encode_png(png_image& image, const void* pixels, int row_stride,
                                             const void* colour_map,
                                             std::vector<std::uint8_t>& bytes) {
  png_alloc_size_t size = 0;
  bool encoded =
      png_image_write_to_memory(&image, nullptr, &size, 0, pixels, row_stride, colour_map) != 0;
  if (encoded) {
    bytes.resize(size);
    encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, row_stride,
                                        colour_map) != 0;
    bytes.resize(size);
  }
  const std::string message = image.message;
  png_image_free(&image);
  if (!encoded) return message;
  return std::nullopt;
}

}  // namespace kerbwise
