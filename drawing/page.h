#pragma once

// A page of the trainer's display: 320×200 colour numbers, each shown through the fixed
// 16-colour palette, and the points and colours the pictures name on it.

#include <array>
#include <cstdint>

namespace kerbwise {

inline constexpr int kPageWidth = 320;
inline constexpr int kPageHeight = 200;

using Page = std::array<std::uint8_t, kPageWidth * kPageHeight>;

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard 16-colour palette, never changed. The window and the PNG export both show
// colour numbers through this one table.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

namespace colour {
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t blue = 1;
inline constexpr std::uint8_t green = 2;
inline constexpr std::uint8_t red = 4;
inline constexpr std::uint8_t brown = 6;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;
}  // namespace colour

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace kerbwise
