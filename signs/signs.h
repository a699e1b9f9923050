#pragma once

// The sign catalogue: the 22 signs by index, their answer letters, and their pictures.

#include "platform/screen.h"

namespace kerbwise {

inline constexpr int kSignCount = 22;

// "A" for sign 1 to "V" for sign 22; test mode also takes the lower-case letter.
constexpr char answer_letter(int sign_index) {
  return static_cast<char>('A' - 1 + sign_index);
}

// Draws sign 1 to 22 on the active page, starting with a cleared page; every other index
// draws nothing. Each clear and drawing step is one screen operation, so each has its step
// boundary before it.
void draw_sign(Screen& screen, int sign_index);

}  // namespace kerbwise
