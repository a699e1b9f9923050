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
// WindowUnavailable when no driver can show a window.
class Video {
 public:
  Video();
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
};

// Throws WindowUnavailable for `what` that failed, with SDL's own reason.
[[noreturn]] void window_unavailable(const std::string& what);

}  // namespace kerbwise
