#pragma once

// The size the window system itself gives a window, where SDL can be wrong about it: asked for
// full screen on an X display without a window manager, SDL takes the window to be the size of
// the screen while X leaves it as it was.

#include <optional>

#include "hosts/sdl/layout.h"

struct SDL_Window;

namespace kerbwise {

// Nothing where the window system cannot be asked (not X, or X not built in).
std::optional<Size> window_system_size(SDL_Window* window);

}  // namespace kerbwise
