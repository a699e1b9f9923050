#pragma once

// Icons as PNG files, for the desktop's icon theme.

#include <filesystem>
#include <optional>
#include <string>

#include "icon/icon.h"

namespace kerbwise {

// Writes `icon` to `target` as an 8-bit RGBA PNG. The file is written under a fresh name beside
// it (never a link or anything else planted there) and renamed once complete, so a failure
// leaves no half-written icon. Returns what went wrong, naming the path, or nothing.
std::optional<std::string> write_icon_png(const std::filesystem::path& target,
                                          const IconImage& icon);

}  // namespace kerbwise
