/*
 * Moves pictures between PNG files, RGB pixels and palette colour numbers. Pages and window
 * captures both come in as full RGB and pass through one exact palette lookup, so a wrong shade is
 * reported instead of being rounded to a near colour. Writing encodes in memory first and touches
 * the file only once that has succeeded.
 */
#include "tests/support/image_files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "export/fresh_file.h"
#include "export/png_memory.h"

namespace kerbwise::testing {

namespace {

std::uint8_t colour_number(Rgb rgb) {
  const auto found = std::find(kPalette.begin(), kPalette.end(), rgb);
  return found == kPalette.end() ? kNotAColour
                                 : static_cast<std::uint8_t>(found - kPalette.begin());
}

}  // namespace

std::optional<RgbImage> read_png(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return std::nullopt;
  // Set between the two libpng calls so that the finishing read converts whatever the file stores
  // to three bytes per pixel; PNG_IMAGE_SIZE depends on it, so the buffer is sized after.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  RgbImage result{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  png_image_free(&image);
  if (!read) return std::nullopt;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    result.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  }
  return result;
}

bool write_png(const std::filesystem::path& file, const RgbImage& image) {
  std::vector<std::uint8_t> bytes;
  // The encoder's result is true on failure, and && then skips replace_file.
  return !encode_pixels_png(image.width, image.height, PNG_FORMAT_RGB, image.pixels.data(),
                            bytes) &&
         replace_file(file, bytes) == 0;
}

std::optional<Page> read_page_png(const std::filesystem::path& file) {
  const std::optional<RgbImage> image = read_png(file);
  // The size is checked before the loop, which indexes the image's pixels by the page's own
  // length.
  if (!image || image->width != kPageWidth || image->height != kPageHeight) return std::nullopt;
  Page page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = colour_number(image->pixels[i]);
    if (page[i] == kNotAColour) return std::nullopt;
  }
  return page;
}

bool write_page_png(const Page& page, const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  return !encode_palette_png(page.data(), kPageWidth, kPageHeight, bytes) &&
         replace_file(file, bytes) == 0;
}

RgbImage in_palette_colours(const PaletteImage& image) {
  RgbImage picture{image.width, image.height, {}};
  for (int i = 0; i < image.width * image.height; ++i) {
    const std::uint8_t colour = image.colours[std::size_t(i)];
    // Any number past the palette's end takes the odd and even pixel colours here, not just
    // kNotAColour.
    picture.pixels.push_back(colour < kPalette.size() ? kPalette[colour]
                             : (i % 2)                ? Rgb{0xFF, 0x00, 0xFF}
                                                      : Rgb{0, 0, 0});
  }
  return picture;
}

PaletteImage scaled_back(const RgbImage& capture, Rect picture_area, int width, int height) {
  const Rect& rect = picture_area;
  PaletteImage page{width, height, std::vector<std::uint8_t>(std::size_t(width * height))};
  for (int y = 0; y < height; ++y) {
    // Doubling keeps the half-pixel centre in whole numbers: 200 rows shown 480 high sample row 1
    // for y = 0, row 3 for y = 1 and row 478 for y = 199. The result stays within the rectangle,
    // but the rectangle itself must lie within the capture, as the pixels are indexed unchecked.
    const int screen_y = rect.y + (2 * y + 1) * rect.height / (2 * height);
    for (int x = 0; x < width; ++x) {
      const int screen_x = rect.x + (2 * x + 1) * rect.width / (2 * width);
      page.colours[std::size_t(y * width + x)] =
          colour_number(capture.pixels[std::size_t(screen_y * capture.width + screen_x)]);
    }
  }
  // The sampling above looks only inside the picture, so a second pass covers the rest. The right
  // and bottom bounds are exclusive: with x = 10 and width 640, column 649 is picture and column
  // 650 must be black.
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const bool inside =
          x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
      if (!inside && !(capture.pixels[std::size_t(y * capture.width + x)] == kPalette[0])) {
        page.colours[0] = kNotAColour;  // a bar that is not black spoils the whole picture
      }
    }
  }
  return page;
}

}  // namespace kerbwise::testing
