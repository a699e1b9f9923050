/*
 * Asks the X server for the window's size, and gives nothing on another driver or when a query
 * fails.
 */
#include "hosts/sdl/window_system_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kerbwise {

std::optional<Size> window_system_size(SDL_Window* window) {
#if defined(KERBWISE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL reads this version to learn which struct layout the caller was built with, so it is set
  // before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  ::Window root = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height,
                   &border, &depth) == 0) {
    return std::nullopt;
  }
  return Size{static_cast<int>(width), static_cast<int>(height)};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace kerbwise
