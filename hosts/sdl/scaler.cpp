/*
 * Scales a page of palette indices into a 32-bit picture, redoing only what changed since the last
 * draw. draw compares the page with its saved copy, rebuilds the palette and axis tables where
 * packing or sizes differ, then walks the window rows downwards. Each row inside the box comes
 * from one or two page rows that row_of has scaled across, so colours mix along x first and then
 * along y. row_of needs the palette and column table that draw sets up before it.
 */
#include "hosts/sdl/scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/screen.h"

namespace kerbwise {

namespace {

// Equals the default weight of AxisStep, which marks a window pixel that takes a single page
// pixel; the two must change together.
constexpr int kWhole = 256;

std::uint32_t pack(const PixelPacking& packing, int red, int green, int blue) {
  return packing.opaque_bits | std::uint32_t(red) << packing.red_shift |
         std::uint32_t(green) << packing.green_shift | std::uint32_t(blue) << packing.blue_shift;
}

int channel(std::uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

// `weight` 256ths of `a` and the rest of `b`.
std::uint32_t mix(const PixelPacking& packing, std::uint32_t a, std::uint32_t b, int weight) {
  if (a == b) return a;
  // Adding half of 256 rounds to nearest: 170 and 0 at weight 64 give (10880 + 128) / 256 = 43,
  // where plain division would give 42.
  const auto part = [&](int shift) {
    return (channel(a, shift) * weight + channel(b, shift) * (kWhole - weight) + kWhole / 2) /
           kWhole;
  };
  return pack(packing, part(packing.red_shift), part(packing.green_shift),
              part(packing.blue_shift));
}

}  // namespace

std::vector<AxisStep> axis_steps(int source_length, int target_length) {
  std::vector<AxisStep> steps(static_cast<std::size_t>(std::max(target_length, 0)));
  if (source_length <= 0) return steps;
  const std::int64_t source = source_length;
  const std::int64_t target = target_length;
  for (std::int64_t d = 0; d < target; ++d) {
    AxisStep& step = steps[static_cast<std::size_t>(d)];
    if (target < source) {  // a window smaller than the page: the page pixel at the centre
      // The centre (d + 1/2)·S/T, doubled to stay in integers: with 320 onto 100, d = 0 takes page
      // pixel 320 / 200 = 1.
      step.source = static_cast<int>((2 * d + 1) * source / (2 * target));
      continue;
    }
    // Window pixel d spans [d·S, (d+1)·S) in units of 1/T page pixel; page pixel k spans
    // [k·T, (k+1)·T). With T ≥ S it meets one or two page pixels.
    const std::int64_t start = d * source;
    const std::int64_t first = start / target;
    const std::int64_t first_end = (first + 1) * target;
    step.source = static_cast<int>(first);
    // From 320 to 800, window pixel 2 spans 640 to 960 and crosses 800, so its weight is 160 · 256
    // / 320 = 128. The last window pixel ends exactly at S·T and does not cross, so `source` + 1
    // stays inside the page.
    if (start + source > first_end) {
      step.weight = static_cast<int>((first_end - start) * kWhole / source);
    }
  }
  return steps;
}

// A hit and a miss both leave next_slot_ on the other slot, so the returned row survives one
// further call for a different row. draw relies on that when it holds two rows at once.
const std::uint32_t* Scaler::row_of(const Image& image, int source_row) {
  for (int slot = 0; slot < 2; ++slot) {
    if (scaled_row_source_[slot] == source_row) {
      next_slot_ = 1 - slot;  // the other one is older
      return scaled_rows_[slot].data();
    }
  }
  const int slot = next_slot_;
  next_slot_ = 1 - next_slot_;
  std::vector<std::uint32_t>& row = scaled_rows_[slot];
  row.resize(columns_.size());
  const std::uint8_t* page =
      image.pixels.data() + std::size_t(source_row) * std::size_t(image.width);
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const AxisStep step = columns_[x];
    const std::uint32_t colour = palette_[page[step.source] & 0x0F];
    row[x] = step.weight == kWhole
                 ? colour
                 : mix(*packing_, colour, palette_[page[step.source + 1] & 0x0F], step.weight);
  }
  scaled_row_source_[slot] = source_row;
  return row.data();
}

Scaler::RowRange Scaler::changed_rows(const Image& image, std::uint8_t* pixels, int pitch,
                                      Rect area) const {
  const RowRange all{0, image.height};
  if (drawn_.size() != image.pixels.size() || pixels != drawn_pixels_ || pitch != drawn_pitch_ ||
      area != drawn_area_) {
    return all;
  }
  const std::size_t width = std::size_t(image.width);
  const auto row_differs = [&](int y) {
    const std::size_t start = std::size_t(y) * width;
    return std::memcmp(image.pixels.data() + start, drawn_.data() + start, width) != 0;
  };
  // When no row differs, first runs up to the height and meets end, which gives an empty range.
  RowRange changed{0, image.height};
  while (changed.first < changed.end && !row_differs(changed.first)) ++changed.first;
  while (changed.end > changed.first && !row_differs(changed.end - 1)) --changed.end;
  return changed;
}

Rect Scaler::draw(const Image& image, const PixelPacking& packing, std::uint8_t* pixels, int pitch,
                  Rect area, Rect box) {
  // changed_rows does not compare these, so a difference must clear the saved page first.
  // Otherwise an unchanged page would take the early return below and skip rebuilding the tables.
  if (packing_ != packing || image.width != image_width_ || image.height != image_height_ ||
      box != box_) {
    forget();
  }
  const RowRange changed = changed_rows(image, pixels, pitch, area);
  const bool whole = changed.first == 0 && changed.end == image.height;
  drawn_.assign(image.pixels.begin(), image.pixels.end());
  drawn_pixels_ = pixels;
  drawn_pitch_ = pitch;
  drawn_area_ = area;
  if (changed.first >= changed.end) return {area.x, area.y, area.width, 0};

  if (packing_ != packing) {
    packing_ = packing;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
      palette_[i] = pack(packing, kPalette[i].r, kPalette[i].g, kPalette[i].b);
    }
  }
  if (image.width != image_width_ || box.width != box_.width) {
    columns_ = axis_steps(image.width, box.width);
  }
  if (image.height != image_height_ || box.height != box_.height) {
    rows_ = axis_steps(image.height, box.height);
  }
  image_width_ = image.width;
  image_height_ = image.height;
  box_ = box;
  // The page itself may have changed: nothing scaled before is kept.
  scaled_row_source_[0] = scaled_row_source_[1] = -1;

  const std::uint32_t black = palette_[0];
  const auto row_at = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * pitch);
  };
  // A window row shows page row `source`, mixed with the next where the weight says so.
  const auto shows_changed = [&](const AxisStep& step) {
    // With page rows 8 to 15 changed, a window row that mixes 7 and 8 must be redrawn, while one
    // that shows 7 alone is left.
    const int last = step.weight == kWhole ? step.source : step.source + 1;
    return last >= changed.first && step.source < changed.end;
  };
  // These start the wrong way round, so that the height comes out as 0 if no row is written, as
  // when a box smaller than the page shows none of the changed rows.
  int written_first = area.y + area.height;
  int written_end = area.y;
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint32_t* row = row_at(y);
    if (y < box.y || y >= box.y + box.height) {
      if (!whole) continue;  // the bars stay as they were drawn
      std::fill(row + area.x, row + area.x + area.width, black);
      continue;
    }
    const AxisStep step = rows_[std::size_t(y - box.y)];
    if (!whole && !shows_changed(step)) continue;
    written_first = std::min(written_first, y);
    written_end = y + 1;
    std::fill(row + area.x, row + box.x, black);
    std::fill(row + box.x + box.width, row + area.x + area.width, black);
    std::uint32_t* inside = row + box.x;
    const std::size_t bytes = std::size_t(box.width) * sizeof(std::uint32_t);
    if (step.weight == kWhole) {
      // Window rows inside one page row are alike: copy the one above where it is the same.
      const bool same_as_above = y > box.y && rows_[std::size_t(y - box.y - 1)] == step;
      // Equal steps pass shows_changed alike, so the row above was written in this same pass and
      // can be copied.
      std::memcpy(inside, same_as_above ? row_at(y - 1) + box.x : row_of(image, step.source),
                  bytes);
      continue;
    }
    const std::uint32_t* upper = row_of(image, step.source);
    const std::uint32_t* lower = row_of(image, step.source + 1);
    for (int x = 0; x < box.width; ++x) inside[x] = mix(*packing_, upper[x], lower[x], step.weight);
  }
  if (whole) return area;
  return {area.x, written_first, area.width, std::max(0, written_end - written_first)};
}

}  // namespace kerbwise
