#pragma once

// The window's title: the program's name, and how far a test or a review has come.

#include <string>

#include "platform/wait_hint.h"

namespace kerbwise {

inline constexpr const char* kWindowTitle = "KERBWISE";

// "KERBWISE" alone, or with the progress: "KERBWISE · 7 of 21 right · 9 tries". UTF-8.
std::string window_title(const Progress& progress);

}  // namespace kerbwise
