#include "hosts/sdl/video.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace kerbwise {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// SDL's video drivers that show something a user can see and type into. SDL would fall back
// to its offscreen driver where there is no display, and the trainer would then wait for keys
// in a window nobody can see. Wayland is tried only where it can be reached at all: probing
// it without a runtime directory prints a complaint of its own.
bool is_display_driver(std::string_view name) {
  if (name == "offscreen" || name == "dummy" || name == "evdev") return false;
  if (name == "wayland" && environment("XDG_RUNTIME_DIR").empty()) return false;
  return true;
}

void start_video() {
  if (!environment("SDL_VIDEODRIVER").empty()) {  // the user's own choice of driver
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) window_unavailable("no video device");
    return;
  }
  std::string first_error;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !is_display_driver(driver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    if (first_error.empty()) first_error = SDL_GetError();
  }
  const std::string display = environment("DISPLAY");
  const std::string wayland = environment("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) {
    throw WindowUnavailable(
        "cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set; start kerbwise in a "
        "desktop session");
  }
  const std::string where = !display.empty() ? "DISPLAY=" + display : "WAYLAND_DISPLAY=" + wayland;
  throw WindowUnavailable("cannot open a window on " + where + " (" + first_error +
                          "); a running desktop session is needed");
}

}  // namespace

void window_unavailable(const std::string& what) {
  throw WindowUnavailable("cannot open a window (" + what + ": " + SDL_GetError() +
                          "); a desktop session with DISPLAY or WAYLAND_DISPLAY set is needed");
}

Video::Video() {
  // The desktop finds the menu entry, and so the icon, of a window by this name: its X11 class
  // and its Wayland application id. SDL reads both when video starts; a user's own value stays.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", KERBWISE_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", KERBWISE_APP_ID, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "KERBWISE");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_Init(0) != 0) window_unavailable("SDL");
  try {
    start_video();
  } catch (...) {
    SDL_Quit();
    throw;
  }
}

Video::~Video() {
  SDL_Quit();
}

}  // namespace kerbwise
