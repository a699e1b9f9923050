#pragma once

// A page as the learner sees it on the trainer's screen, where a page pixel is 1.2 times
// taller than wide: each page pixel a block of 5 × 6 pixels, 1600 × 1200 in all, that screen's
// 4:3 shape with every pixel still crisp. The export writes these pictures and the web page's
// study sheet draws the same ones.

#include <cstdint>
#include <vector>

#include "drawing/page.h"

namespace kerbwise {

inline constexpr int kScreenPixelWidth = 5;
inline constexpr int kScreenPixelHeight = 6;
inline constexpr int kScreenWidth = kPageWidth * kScreenPixelWidth;
inline constexpr int kScreenHeight = kPageHeight * kScreenPixelHeight;

// The kPageWidth × kPageHeight colour numbers of `page`, each as a 5 × 6 block: kScreenWidth ×
// kScreenHeight colour numbers, row by row.
inline std::vector<std::uint8_t> enlarged_to_screen(const std::uint8_t* page) {
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = page + (y / kScreenPixelHeight) * kPageWidth;
    std::uint8_t* to = &screen[static_cast<std::size_t>(y) * kScreenWidth];
    for (int x = 0; x < kScreenWidth; ++x) to[x] = row[x / kScreenPixelWidth];
  }
  return screen;
}

}  // namespace kerbwise
