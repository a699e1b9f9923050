#include "hosts/sdl/video.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace kerbwise {

namespace {

// An empty variable counts as unset, as it does for the shell's own variables: SDL would take
// an empty SDL_VIDEODRIVER as leave to try every driver, its invisible ones too.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// SDL's video drivers that show something a user can see and type into. SDL would fall back
// to its offscreen driver where there is no display, and the trainer would then wait for keys
// in a window nobody can see. Wayland is tried only where it can be reached at all: probing
// it without a runtime directory prints a complaint of its own.
bool is_display_driver(std::string_view name) {
  return name != "offscreen" && name != "dummy" && name != "evdev";
}

bool worth_trying(std::string_view name) {
  if (name == "wayland" && environment("XDG_RUNTIME_DIR").empty()) return false;
  return is_display_driver(name);
}

[[noreturn]] void no_display_reached(const std::string& why) {
  if (environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty()) {
    throw WindowUnavailable(
        "cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set; start kerbwise in a "
        "desktop session");
  }
  throw WindowUnavailable("cannot open a window: the display " + display_name() +
                          " cannot be reached (" + why + ")");
}

void start_video() {
  const std::string chosen = environment("SDL_VIDEODRIVER");
  if (!chosen.empty()) {  // the user's own choice of driver
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (!is_display_driver(chosen)) return;  // refused below, by name
      no_display_reached(SDL_GetError());
    }
    return;
  }
  std::string first_error;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !worth_trying(driver)) continue;
    // Above an empty SDL_VIDEODRIVER, which SDL would otherwise prefer to any hint.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    if (first_error.empty()) first_error = SDL_GetError();
  }
  no_display_reached(first_error);
}

// Whatever was asked for, SDL may have settled on a driver that shows nothing.
void check_driver_taken() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver == nullptr ? std::string() : std::string(driver);
  if (!name.empty() && is_display_driver(name)) return;
  throw WindowUnavailable("cannot open a window anyone can see: SDL's " +
                          (name.empty() ? environment("SDL_VIDEODRIVER") : name) +
                          " video driver shows none; unset SDL_VIDEODRIVER or name a display "
                          "driver such as x11 or wayland");
}

}  // namespace

std::string display_name() {
  const std::string display = environment("DISPLAY");
  const std::string wayland = environment("WAYLAND_DISPLAY");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string_view(driver) == "wayland" && !wayland.empty()) {
    return "WAYLAND_DISPLAY=" + wayland;
  }
  if (!display.empty()) return "DISPLAY=" + display;
  if (!wayland.empty()) return "WAYLAND_DISPLAY=" + wayland;
  return "the screen";
}

void window_unavailable(const std::string& what) {
  throw WindowUnavailable("cannot open a window on " + display_name() + ": " + what + " (" +
                          SDL_GetError() + ")");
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
  if (SDL_Init(0) != 0) {
    throw WindowUnavailable(std::string("cannot start SDL (") + SDL_GetError() + ")");
  }
  try {
    start_video();
    check_driver_taken();
  } catch (...) {
    SDL_Quit();
    throw;
  }
}

Video::~Video() {
  SDL_Quit();
}

}  // namespace kerbwise
