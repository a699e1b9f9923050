#pragma once

// Reading the screen back the way a user would: text rows decoded from the pixels of a frame
// through the font, which sign a page shows, and whether anything is on it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/screen.h"

namespace kerbwise::testing {

// Text row `row` (1 to 25) of an image, read cell by cell through the font; a cell that is no
// character reads as '#'. Trailing blanks are dropped.
std::string text_row(std::span<const std::uint8_t> pixels, int width, int row);
std::vector<std::string> text_rows(std::span<const std::uint8_t> pixels, int width);
std::vector<std::string> text_rows(const Frame& frame);
std::vector<std::string> text_rows(const Page& page);

// True when every pixel is colour 0.
bool all_black(std::span<const std::uint8_t> pixels);

// The sign 1 to 22 whose picture `pixels` (width × height colour numbers) are, as draw_sign
// leaves its page; nothing for any other picture.
std::optional<int> sign_shown(std::span<const std::uint8_t> pixels, int width, int height);

// True while a picture is drawn out of sight: page 1 active, page 0 on screen.
bool drawing_out_of_sight(const Screen& screen);

}  // namespace kerbwise::testing
