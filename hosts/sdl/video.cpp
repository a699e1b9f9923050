#include "hosts/sdl/video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "messages/message_text.h"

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
  return name != "wayland" || !environment("XDG_RUNTIME_DIR").empty();
}

// "a", "a and b", "a, b and c"; "nothing" for none.
std::string listed(const std::vector<std::string>& items) {
  if (items.empty()) return "nothing";
  std::string text = items.front();
  for (std::size_t i = 1; i < items.size(); ++i) {
    text += (i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

// The drivers of this SDL that could show a window, for a message: "x11, wayland and KMSDRM".
std::string display_drivers() {
  std::vector<std::string> names;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver != nullptr && is_display_driver(driver)) names.emplace_back(driver);
  }
  return listed(names);
}

// SDL takes a comma-separated list of drivers, each name in any case.
bool names_a_driver(std::string_view chosen) {
  for (std::size_t start = 0; start <= chosen.size();) {
    const std::size_t comma = std::min(chosen.find(',', start), chosen.size());
    const std::string_view name = chosen.substr(start, comma - start);
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const char* driver = SDL_GetVideoDriver(i);
      if (driver != nullptr && SDL_strlen(driver) == name.size() &&
          SDL_strncasecmp(driver, name.data(), name.size()) == 0) {
        return true;
      }
    }
    start = comma + 1;
  }
  return false;
}

// Why `driver` found no display. SDL itself only says "x11 not available"; what a user can act
// on is the variable that named the display, or its absence.
std::string why_not(std::string_view driver, const std::string& sdl_error) {
  if (driver == "x11") {
    const std::string display = environment("DISPLAY");
    return display.empty() ? "DISPLAY is not set" : "DISPLAY=" + display + " cannot be reached";
  }
  if (driver == "wayland") {
    const std::string display = environment("WAYLAND_DISPLAY");
    return display.empty() ? "WAYLAND_DISPLAY is not set, and there is no wayland-0"
                           : "WAYLAND_DISPLAY=" + display + " cannot be reached";
  }
  return sdl_error;
}

[[noreturn]] void no_display_reached(const std::string& why) {
  if (environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty()) {
    throw WindowUnavailable(
        "cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set; start kerbwise in a "
        "desktop session");
  }
  throw WindowUnavailable("cannot open a window" + why);
}

void start_video() {
  const std::string chosen = environment("SDL_VIDEODRIVER");
  if (!chosen.empty()) {  // the user's own choice of driver
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (!names_a_driver(chosen)) {
        throw WindowUnavailable("cannot open a window: SDL_VIDEODRIVER names no video driver " +
                                quoted_for_message(chosen) +
                                " of this SDL; the ones that show a window: " + display_drivers());
      }
      if (!is_display_driver(chosen)) return;  // refused below, by name
      no_display_reached(" with SDL_VIDEODRIVER=" + chosen + ": " +
                         why_not(chosen, SDL_GetError()));
    }
    return;
  }
  std::vector<std::string> tried;
  std::string not_tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !is_display_driver(driver)) continue;
    if (!worth_trying(driver)) {
      not_tried += "; " + std::string(driver) + " was not tried, as XDG_RUNTIME_DIR is not set";
      continue;
    }
    // Above an empty SDL_VIDEODRIVER, which SDL would otherwise prefer to any hint.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    tried.push_back(std::string(driver) + " (" + why_not(driver, SDL_GetError()) + ")");
  }
  no_display_reached(": tried " + listed(tried) + not_tried);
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
