#pragma once

// The sign pictures: draws any sign of the catalogue on a screen.

#include "platform/screen.h"
#include "signs/catalogue.h"

namespace kerbwise {

// Draws sign 1 to 22 on the active page, starting with a cleared page; every other index
// draws nothing. Each clear and drawing step is one screen operation, so each has its step
// boundary before it.
void draw_sign(Screen& screen, int sign_index);

}  // namespace kerbwise
