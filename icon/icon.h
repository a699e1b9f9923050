#pragma once

// The program's icon: the traffic light sign. From kSmallestPictureIcon pixels up it is drawn
// from the trainer's own sign picture: the sign cropped square as it looks on the trainer's 4:3
// screen, scaled down by area averaging, and transparent around it, with a dark edge along its
// outline so that a pale sign still shows on a light panel. Below that the averaged picture
// blurs into a patch, so the icon is a simpler mark drawn on the icon's own pixel grid.
// The window shows it as its icon; the desktop gets it as PNG files at the usual sizes.

#include <cstdint>
#include <vector>

namespace kerbwise {

// The traffic light: a yellow diamond with a dark bar in it still reads as a road sign at 16
// pixels, where the finer pictures blur into a patch.
inline constexpr int kIconSign = 15;

inline constexpr int kMinIconSize = 1;
inline constexpr int kMaxIconSize = 1024;
// At 32 pixels the lights of the picture are still three round dots; at 24 the averaging
// smears them into the housing.
inline constexpr int kSmallestPictureIcon = 32;

// `size` × `size` pixels, row by row, four bytes each: red, green, blue and alpha (straight,
// not premultiplied; 0 is fully transparent).
struct IconImage {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// The program's icon of `size` pixels (kMinIconSize to kMaxIconSize, else
// std::invalid_argument): below kSmallestPictureIcon the mark drawn for small sizes (a diamond
// with a black edge one pixel wide and the housing with its three lights, every pixel either
// opaque or clear), else render_sign_icon(size, kIconSign).
IconImage render_icon(int size);

// Sign `sign_index` (1 to 22, else std::invalid_argument) as an icon of `size` pixels
// (kMinIconSize to kMaxIconSize, else std::invalid_argument). The black around the sign, as far
// as it reaches from the edge of the page, is transparent; black inside the sign stays black.
// The edge, inside the sign's outline, is a twenty-fourth of the side and at least a pixel.
IconImage render_sign_icon(int size, int sign_index);

}  // namespace kerbwise
