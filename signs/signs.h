#pragma once

// The sign pictures: draws any sign of the catalogue on the screen, or on a page of its own.

#include "drawing/page.h"
#include "platform/screen.h"
#include "signs/catalogue.h"

namespace kerbwise {

// Draws sign 1 to kSignCount on the active page, starting with a cleared page; every other index
// draws nothing. Each clear and drawing step is one screen operation, so each has its step
// boundary before it.
void draw_sign(Screen& screen, int sign_index);

// Sign 1 to kSignCount on a page of its own, as draw_sign leaves the active page: what the export
// and the icon draw, with no screen and no host. Every other index gives an all-black page.
Page sign_picture(int sign_index);

}  // namespace kerbwise
