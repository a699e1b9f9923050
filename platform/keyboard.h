#pragma once

// The keyboard services: reading a key from the type-ahead buffer and the name prompt. The keys
// reach the buffer through the event loop, which also owns the F2 trap.

#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/key_text.h"
#include "platform/screen.h"
#include "platform/task.h"

namespace kerbwise {

enum class KeyWait {
  none,           // yield empty text at once when no key is waiting
  until_pressed,  // block until a key is waiting or the F2 trap is pending
};

class Keyboard {
 public:
  Keyboard(EventLoop& events, Screen& screen) : events_(events), screen_(screen) {}

  // The oldest key of the type-ahead buffer, or empty text.
  Task<KeyText> read_key(KeyWait wait = KeyWait::none);
  // The name prompt: prompt, "? ", one edited line, one item of it (refused lines retried).
  // `prompt` must outlive the line's reading.
  Task<std::string> read_line(std::string_view prompt);

 private:
  Task<std::string> edit_line();

  EventLoop& events_;
  Screen& screen_;
};

}  // namespace kerbwise
