/*
 * Decodes pixels back into text and signs, so checks can judge what an image shows. text_row()
 * packs each cell into a Glyph and looks it up in a reverse font table built once on first use;
 * the text_rows() forms all end in it. sign_shown() compares a whole page with each sign's picture
 * in turn.
 */
#include "tests/support/screen_reading.h"

#include <algorithm>
#include <map>

#include "drawing/font.h"
#include "signs/signs.h"

namespace kerbwise::testing {

namespace {

const std::map<Glyph, char>& glyph_characters() {
  static const std::map<Glyph, char> characters = [] {
    std::map<Glyph, char> map;
    // Code 0 is left out, and where codes share a glyph the highest wins, since later entries
    // overwrite.
    for (int code = 1; code < 256; ++code) {
      if (has_glyph(static_cast<unsigned char>(code)))
        map[glyph_for(static_cast<unsigned char>(code))] = static_cast<char>(code);
    }
    return map;
  }();
  return characters;
}

}  // namespace

std::string text_row(std::span<const std::uint8_t> pixels, int width, int row) {
  std::string text;
  for (int column = 1; column * kCellSize <= width; ++column) {
    Glyph glyph{};
    for (int dy = 0; dy < kCellSize; ++dy) {
      for (int dx = 0; dx < kCellSize; ++dx) {
        const int index = ((row - 1) * kCellSize + dy) * width + (column - 1) * kCellSize + dx;
        // Any nonzero colour counts as ink. The leftmost pixel is the top bit: dx = 0 sets 0x80,
        // dx = 7 sets 0x01.
        if (pixels[index] != 0) glyph[dy] |= static_cast<std::uint8_t>(0x80 >> dx);
      }
    }
    const auto found = glyph_characters().find(glyph);
    text += found == glyph_characters().end() ? '#' : found->second;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> text_rows(std::span<const std::uint8_t> pixels, int width) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kTextRows; ++row) rows.push_back(text_row(pixels, width, row));
  return rows;
}

std::vector<std::string> text_rows(const Frame& frame) {
  return text_rows(frame.pixels, frame.width);
}

std::vector<std::string> text_rows(const Page& page) {
  return text_rows(page, kPageWidth);
}

bool all_black(std::span<const std::uint8_t> pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; });
}

std::optional<int> sign_shown(std::span<const std::uint8_t> pixels, int width, int height) {
  // Checked apart from the pixels, as an image of another shape could hold the same number of
  // them.
  if (width != kPageWidth || height != kPageHeight) return std::nullopt;
  for (int sign = 1; sign <= kSignCount; ++sign) {
    const Page picture = sign_picture(sign);
    if (std::equal(pixels.begin(), pixels.end(), picture.begin(), picture.end())) return sign;
  }
  return std::nullopt;
}

bool drawing_out_of_sight(const Screen& screen) {
  return screen.active_page() == 1 && screen.visible_page() == 0;
}

}  // namespace kerbwise::testing
