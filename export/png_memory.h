#pragma once

// PNG files encoded in memory, so that they can be written whole under a fresh name.

#include <png.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drawing/page.h"
#include "export/screen_picture.h"

namespace kerbwise {

// Encodes the rows of `pixels` as `image` describes them (its version, size and format set)
// into `bytes`, and frees `image`. Returns libpng's reason when it fails.
inline std::optional<std::string> encode_png(png_image& image, const void* pixels, int row_stride,
                                             const void* colour_map,
                                             std::vector<std::uint8_t>& bytes) {
  // Room for the largest the file can be, so that it is compressed once; should the bound fall
  // short after all, libpng says how much it needs.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  bytes.resize(size);
  bool encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, row_stride,
                                           colour_map) != 0;
  if (!encoded && size > bytes.size()) {
    bytes.resize(size);
    encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, row_stride,
                                        colour_map) != 0;
  }
  bytes.resize(encoded ? size : 0);
  const std::string message = image.message;
  png_image_free(&image);
  if (!encoded) return message;
  return std::nullopt;
}

// `width` × `height` pixels in libpng's `format` (PNG_FORMAT_RGB, PNG_FORMAT_RGBA), rows packed
// one after the other, into `bytes`.
inline std::optional<std::string> encode_pixels_png(int width, int height, png_uint_32 format,
                                                    const void* pixels,
                                                    std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  return encode_png(image, pixels, static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), nullptr, bytes);
}

// `width` × `height` colour numbers, row by row, as a 16-colour palette image in the trainer's
// own colours: the export's pages, the screenshot and the tests' golden images are all this.
inline std::optional<std::string> encode_palette_png(const std::uint8_t* colours, int width,
                                                     int height, std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 3 * kPalette.size()> colour_map{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colour_map[3 * i] = kPalette[i].r;
    colour_map[3 * i + 1] = kPalette[i].g;
    colour_map[3 * i + 2] = kPalette[i].b;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  return encode_png(image, colours, width, colour_map.data(), bytes);
}

}  // namespace kerbwise
