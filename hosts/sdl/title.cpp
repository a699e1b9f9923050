/*
 * Adds the dot only with progress text, so empty progress leaves the bare name.
 */
#include "hosts/sdl/title.h"

namespace kerbwise {

std::string window_title(const Progress& progress) {
  std::string title = kWindowTitle;
  const std::string words = progress_text(progress);
  if (!words.empty()) {
    title += " \xC2\xB7 ";
    title += words;
  }
  return title;
}

}  // namespace kerbwise
