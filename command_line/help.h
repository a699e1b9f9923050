#pragma once

// What `kerbwise` says of itself: the usage lines, shown with every usage error too, and the
// text of --help. The man page, the desktop metadata and the web page's help say the same of
// the keys and the signs (tests/key_help_tests.cpp holds them to it).

#include <string>
#include <string_view>

namespace kerbwise {

inline constexpr std::string_view kUsage =
    "Usage: kerbwise [--fullscreen] [--scale N] [--gpu]\n"
    "       kerbwise --export-signs DIR [--raw-pages]\n"
    "       kerbwise --help | --version\n";

// The usage, the options and the keys; without the window built in, also that only the export
// works.
std::string help_text(bool window_built_in);

}  // namespace kerbwise
