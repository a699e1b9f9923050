#pragma once

// Images for checks: PNG files read back and compared, pictures written for a person to look
// at when a check fails, and a capture of the window scaled back to the page it shows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "drawing/page.h"
#include "hosts/sdl/layout.h"

namespace kerbwise::testing {

// `width` × `height` pixels, row by row, in full colour.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
};

// `width` × `height` colour numbers, row by row; kNotAColour where a picture showed a colour
// outside the palette.
struct PaletteImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colours;
  friend bool operator==(const PaletteImage&, const PaletteImage&) = default;
};
inline constexpr std::uint8_t kNotAColour = 0xFF;

// Any PNG file as 8-bit RGB; nothing when it cannot be read.
std::optional<RgbImage> read_png(const std::filesystem::path& file);
// False when the file cannot be written.
bool write_png(const std::filesystem::path& file, const RgbImage& image);

// A 320×200 PNG of a page, its colours read back to colour numbers; nothing when the file
// cannot be read, has another size, or holds a colour outside the palette.
std::optional<Page> read_page_png(const std::filesystem::path& file);
// A page as a 16-colour palette PNG, written whole as the export writes its pages.
bool write_page_png(const Page& page, const std::filesystem::path& file);

// Colour numbers in the palette's colours, for a person to look at; kNotAColour shows as
// magenta-on-black checks, so it stands out.
RgbImage in_palette_colours(const PaletteImage& image);

// The page of `width` × `height` pixels that a capture of the window shows in `picture_area`,
// read at the centre of each page pixel's rectangle. A colour outside the palette reads as
// kNotAColour; so does the first pixel if anything around the picture is not black.
PaletteImage scaled_back(const RgbImage& capture, Rect picture_area, int width, int height);

}  // namespace kerbwise::testing
