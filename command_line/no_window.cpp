// In a build without SDL, what stands where the window host would: the export, --help and
// --version still work.

#include <iostream>

#include "hosts/sdl/window_start.h"

namespace kerbwise {

bool window_built_in() {
  return false;
}

int run_in_window(const WindowRequest&) {
  std::cerr << "kerbwise: this kerbwise is built without the window (SDL 2 was not found); "
               "only --export-signs DIR, --help and --version work\n";
  return 1;
}

}  // namespace kerbwise
