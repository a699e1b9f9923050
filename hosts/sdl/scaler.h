#pragma once

// The page scaled into the window's own pixels on the CPU: crisp at any size. Each window pixel
// takes the colour of the page pixel it lies in; only a window pixel that straddles the edge
// between two page pixels mixes them, by how much of it each covers. So every page pixel keeps
// its colour, edges stay one window pixel wide, and uneven sizes (800 / 320) do not make some
// columns look thicker than others. Pure code over plain buffers, without SDL.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hosts/sdl/layout.h"
#include "platform/host.h"

namespace kerbwise {

// Where the red, green and blue bytes sit in a 32-bit window pixel, and the bits always set.
struct PixelPacking {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t opaque_bits = 0;
  friend bool operator==(const PixelPacking&, const PixelPacking&) = default;
};

// One window pixel along one axis: page pixel `source` covers `weight` 256ths of it, the next
// page pixel the rest.
struct AxisStep {
  int source = 0;
  int weight = 256;
  friend bool operator==(const AxisStep&, const AxisStep&) = default;
};

// The window pixels 0 to `target_length` - 1 of an axis that shows `source_length` page pixels.
std::vector<AxisStep> axis_steps(int source_length, int target_length);

class Scaler {
 public:
  // Draws `image` scaled into `box` of a 32-bit picture of `pitch` bytes a row at `pixels`, and
  // the colour 0 into the rest of `area` (the bars). `box` lies inside `area`. Returns the part
  // of `area` it wrote: all of it, or, when the last draw went to the same picture and place
  // and that picture still holds it, only the window rows that show changed page rows (none
  // when nothing changed). A caption of one text row costs a twenty-fifth of a whole page.
  Rect draw(const Image& image, const PixelPacking& packing, std::uint8_t* pixels, int pitch,
            Rect area, Rect box);
  // What the last draw wrote is gone or moved: the next draw writes everything.
  void forget() { drawn_.clear(); }

 private:
  const std::uint32_t* row_of(const Image& image, int source_row);
  // The page rows first to end - 1 that differ from what the last draw drew there, if it drew
  // into the same place; all rows otherwise.
  struct RowRange {
    int first = 0;
    int end = 0;
  };
  RowRange changed_rows(const Image& image, std::uint8_t* pixels, int pitch, Rect area) const;

  // How `palette_` is packed; nothing before the first draw.
  std::optional<PixelPacking> packing_;
  std::uint32_t palette_[16]{};
  std::vector<AxisStep> columns_;
  std::vector<AxisStep> rows_;
  int image_width_ = 0;
  int image_height_ = 0;
  Rect box_{};
  // Two page rows scaled across, the last two asked for: a window row needs one or two.
  std::vector<std::uint32_t> scaled_rows_[2];
  int scaled_row_source_[2] = {-1, -1};
  int next_slot_ = 0;
  // The page of the last draw, and where it went.
  std::vector<std::uint8_t> drawn_;
  std::uint8_t* drawn_pixels_ = nullptr;
  int drawn_pitch_ = 0;
  Rect drawn_area_{};
};

}  // namespace kerbwise
