// kerbwise_window_icon: writes icon/window_icon.h, the window's icon as an array, so that the
// window shows it without drawing it at start.
//   kerbwise_window_icon OUTPUT_HEADER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "icon/icon.h"

namespace {

// The size window managers ask for most; they scale it for their panels and switchers.
constexpr int kWindowIconSize = 64;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kerbwise_window_icon OUTPUT_HEADER\n";
    return 2;
  }
  const std::filesystem::path target = argv[1];
  const kerbwise::IconImage icon = kerbwise::render_icon(kWindowIconSize);
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  // Renamed once whole, so that a build stopped half way leaves no header cut short.
  const std::filesystem::path part = target.string() + ".part";
  {
    std::ofstream out(part);
    out << "#pragma once\n"
        << "// Written by kerbwise_window_icon (icon/window_icon_header.cpp) from render_icon.\n"
        << "#include <array>\n#include <cstdint>\n"
        << "namespace kerbwise {\n"
        << "inline constexpr int kWindowIconSize = " << icon.size << ";\n"
        << "// RGBA, row by row, as render_icon(kWindowIconSize) gives it.\n"
        << "inline constexpr std::array<std::uint8_t, " << icon.rgba.size()
        << "> kWindowIconRgba = {\n";
    for (std::size_t i = 0; i < icon.rgba.size(); ++i) {
      out << static_cast<int>(icon.rgba[i]) << (i % 16 == 15 ? ",\n" : ",");
    }
    out << "};\n}  // namespace kerbwise\n";
    if (!out.flush()) {
      std::cerr << "kerbwise_window_icon: cannot write \"" << part.string() << "\"\n";
      return 1;
    }
  }
  std::filesystem::rename(part, target, error);
  if (error) {
    std::cerr << "kerbwise_window_icon: cannot write \"" << target.string()
              << "\": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
