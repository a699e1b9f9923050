#pragma once

// SDL and its video driver: started once for the window host, on a driver that shows something
// a user can see and type into, and stopped again when the host goes.

#include <stdexcept>
#include <string>

namespace kerbwise {

// The window could not be opened or cannot be used. `what()` is one line for the user, naming
// what failed.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Starts SDL with its video subsystem and nothing else: with the joystick or game-controller
// subsystems open, SDL polls for events every millisecond instead of blocking. Throws
// WindowUnavailable when no driver can show a window, or when the one SDL took shows nothing
// anyone can see (offscreen, dummy).
class Video {
 public:
  Video();
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
};

// The display the window goes to, for messages: "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0".
std::string display_name();

// Throws WindowUnavailable: the window on the display could not be opened because `what`,
// with SDL's own reason.
[[noreturn]] void window_unavailable(const std::string& what);

}  // namespace kerbwise
