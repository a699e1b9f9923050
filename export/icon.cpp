#include "export/icon.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "drawing/page.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

// On the trainer's screen a page pixel is 1.2 times taller than wide. Measured in units of a
// fifth of a pixel's width, it is 5 units wide and 6 high, so squares in units are squares as
// the learner sees them.
constexpr std::int64_t kPixelWidthUnits = 5;
constexpr std::int64_t kPixelHeightUnits = 6;

// Marks the black that is connected to the edge of the page: the background around the sign.
std::vector<bool> background_of(const Page& page) {
  std::vector<bool> background(page.size(), false);
  std::vector<int> pending;
  const auto visit = [&](int x, int y) {
    const int at = y * kPageWidth + x;
    if (background[at] || page[at] != colour::black) return;
    background[at] = true;
    pending.push_back(at);
  };
  for (int x = 0; x < kPageWidth; ++x) {
    visit(x, 0);
    visit(x, kPageHeight - 1);
  }
  for (int y = 0; y < kPageHeight; ++y) {
    visit(0, y);
    visit(kPageWidth - 1, y);
  }
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    const int x = at % kPageWidth;
    const int y = at / kPageWidth;
    if (x > 0) visit(x - 1, y);
    if (x + 1 < kPageWidth) visit(x + 1, y);
    if (y > 0) visit(x, y - 1);
    if (y + 1 < kPageHeight) visit(x, y + 1);
  }
  return background;
}

// The dark edge that keeps a pale sign apart from a light panel behind it, as the black rim of
// a real sign does: a twenty-fourth of the icon's side, and never thinner than one icon pixel,
// so that it still shows at 16 pixels.
constexpr int kEdgeDivisor = 24;
constexpr std::uint8_t kEdgeColour = colour::black;

// Marks the sign's pixels that lie within `reach_units` of the background, centre to centre,
// measured in the units above: the band along the sign's outline that the edge covers.
std::vector<bool> edge_of(const std::vector<bool>& background, std::int64_t reach_units) {
  std::vector<bool> edge(background.size(), false);
  const auto reach_x = static_cast<int>(reach_units / kPixelWidthUnits);
  const auto reach_y = static_cast<int>(reach_units / kPixelHeightUnits);
  const auto is_background = [&](int x, int y) {
    return x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight || background[y * kPageWidth + x];
  };
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      // Only background next to the sign can be the nearest background of a sign pixel.
      if (!is_background(x, y) || (is_background(x - 1, y) && is_background(x + 1, y) &&
                                   is_background(x, y - 1) && is_background(x, y + 1))) {
        continue;
      }
      for (int dy = -reach_y; dy <= reach_y; ++dy) {
        for (int dx = -reach_x; dx <= reach_x; ++dx) {
          const std::int64_t across = dx * kPixelWidthUnits;
          const std::int64_t down = dy * kPixelHeightUnits;
          if (across * across + down * down > reach_units * reach_units ||
              is_background(x + dx, y + dy)) {
            continue;
          }
          edge[(y + dy) * kPageWidth + x + dx] = true;
        }
      }
    }
  }
  return edge;
}

// How much of one icon pixel a source pixel covers along one axis.
struct Share {
  int source = 0;
  std::int64_t weight = 0;
};

// For each of `size` icon pixels, the source pixels under it and by how much. The icon spans
// `span_units` from `start_units`; source pixel k covers [k × unit, (k + 1) × unit). Source
// pixels off the page cover transparent ground and are left out. All lengths are scaled by
// `size`, so every overlap is a whole number.
std::vector<std::vector<Share>> shares(int size, std::int64_t start_units, std::int64_t span_units,
                                       std::int64_t unit, int source_count) {
  std::vector<std::vector<Share>> result(size);
  for (int i = 0; i < size; ++i) {
    const std::int64_t from = start_units * size + i * span_units;
    const std::int64_t to = from + span_units;
    const std::int64_t pixel = unit * size;
    const auto first = static_cast<int>(std::max<std::int64_t>(0, from / pixel));
    const auto last = static_cast<int>(std::min<std::int64_t>(source_count - 1, (to - 1) / pixel));
    for (int k = first; k <= last; ++k) {
      const std::int64_t overlap = std::min(to, (k + 1) * pixel) - std::max(from, k * pixel);
      if (overlap > 0) result[i].push_back({k, overlap});
    }
  }
  return result;
}

std::uint8_t rounded_ratio(std::int64_t numerator, std::int64_t denominator) {
  return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace

IconImage render_icon(int size, int sign_index) {
  if (size < kMinIconSize || size > kMaxIconSize) {
    throw std::invalid_argument("icon size " + std::to_string(size) + " is not from " +
                                std::to_string(kMinIconSize) + " to " +
                                std::to_string(kMaxIconSize));
  }
  if (sign_index < 1 || sign_index > kSignCount) {
    throw std::invalid_argument("there is no sign " + std::to_string(sign_index));
  }

  const Page page = sign_picture(sign_index);
  const std::vector<bool> background = background_of(page);

  int left = kPageWidth, right = -1, top = kPageHeight, bottom = -1;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (background[y * kPageWidth + x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  IconImage icon{size, std::vector<std::uint8_t>(4 * static_cast<std::size_t>(size) * size, 0)};
  if (right < 0) return icon;  // a sign of nothing but background: all transparent

  // The smallest square around the sign, centred on it.
  const std::int64_t width_units = (right - left + 1) * kPixelWidthUnits;
  const std::int64_t height_units = (bottom - top + 1) * kPixelHeightUnits;
  const std::int64_t side_units = std::max(width_units, height_units);
  const std::int64_t start_x = left * kPixelWidthUnits - (side_units - width_units) / 2;
  const std::int64_t start_y = top * kPixelHeightUnits - (side_units - height_units) / 2;
  const std::vector<bool> edge =
      edge_of(background, std::max(side_units / size, side_units / kEdgeDivisor));
  const auto columns = shares(size, start_x, side_units, kPixelWidthUnits, kPageWidth);
  const auto rows = shares(size, start_y, side_units, kPixelHeightUnits, kPageHeight);

  // Each icon pixel averages what lies under it: its alpha is the part covered by the sign,
  // its colour the average of that part alone, so that edges fade out instead of darkening.
  const std::int64_t area = side_units * side_units;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      std::int64_t covered = 0, red = 0, green = 0, blue = 0;
      for (const Share& row : rows[i]) {
        for (const Share& column : columns[j]) {
          const int at = row.source * kPageWidth + column.source;
          if (background[at]) continue;
          const std::int64_t weight = row.weight * column.weight;
          const Rgb& colour = kPalette[edge[at] ? kEdgeColour : page[at]];
          covered += weight;
          red += weight * colour.r;
          green += weight * colour.g;
          blue += weight * colour.b;
        }
      }
      if (covered == 0) continue;
      std::uint8_t* pixel = &icon.rgba[4 * (static_cast<std::size_t>(i) * size + j)];
      pixel[0] = rounded_ratio(red, covered);
      pixel[1] = rounded_ratio(green, covered);
      pixel[2] = rounded_ratio(blue, covered);
      pixel[3] = rounded_ratio(255 * covered, area);
    }
  }
  return icon;
}

}  // namespace kerbwise
