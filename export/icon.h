#pragma once

// The program's icon, drawn from one of its own sign pictures: the sign cropped square as it
// looks on the trainer's 4:3 screen, scaled down by area averaging, and transparent around it,
// with a dark edge along its outline so that a pale sign still shows on a light panel.
// The window shows it as its icon; the desktop gets it as PNG files at the usual sizes.

#include <cstdint>
#include <vector>

namespace kerbwise {

// The traffic light: a yellow diamond with a dark bar in it still reads as a road sign at 16
// pixels, where the finer pictures blur into a patch.
inline constexpr int kIconSign = 15;

inline constexpr int kMinIconSize = 1;
inline constexpr int kMaxIconSize = 1024;

// `size` × `size` pixels, row by row, four bytes each: red, green, blue and alpha (straight,
// not premultiplied; 0 is fully transparent).
struct IconImage {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// The icon of `size` pixels (kMinIconSize to kMaxIconSize, else std::invalid_argument) from
// sign `sign_index` (1 to 22, else std::invalid_argument). The black around the sign, as far
// as it reaches from the edge of the page, is transparent; black inside the sign stays black.
// The edge, inside the sign's outline, is a twenty-fourth of the side and at least a pixel.
IconImage render_icon(int size, int sign_index = kIconSign);

}  // namespace kerbwise
