// The command line's way into the window host.

#include "hosts/sdl/window_start.h"

#include <iostream>

#include "app/trainer.h"
#include "hosts/sdl/sdl_host.h"

namespace kerbwise {

bool window_built_in() {
  return true;
}

int run_in_window(const WindowRequest& request) {
  const WindowOptions options{
      .mode = request.fullscreen ? WindowMode::fullscreen : WindowMode::windowed,
      .scale = request.scale,
      .presentation = request.gpu ? Presentation::gpu : Presentation::cpu};
  try {
    // Declared before the trainer built on it: locals go in reverse order, so the host outlives
    // the trainer.
    SdlHost host(options);
    Trainer trainer(host);
    return run_to_end(trainer, host);
  } catch (const WindowUnavailable& failure) {
    // Unwinding has already destroyed whatever was built of trainer and host; an exception of an
    // unrelated type passes on to the caller.
    std::cerr << "kerbwise: " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace kerbwise
