// kerbwise_icons: writes the program's icon as OUTDIR/kerbwise-NN.png, one file per size. The
// build runs it to fill the icon theme with icons drawn from the trainer's own sign picture, at
// the sizes the build names (packaging/CMakeLists.txt), and for the web page's manifest.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "icon/icon.h"
#include "icon/icon_png.h"

namespace {

int usage(std::string_view why) {
  std::cerr << "kerbwise_icons: " << why << "\n"
            << "Usage: kerbwise_icons OUTDIR SIZE...\n"
            << "Writes OUTDIR/kerbwise-NN.png for each size NN, from " << kerbwise::kMinIconSize
            << " to " << kerbwise::kMaxIconSize << ".\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]).empty()) return usage("no output directory given");
  const std::filesystem::path dir = argv[1];
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) {
    const std::string_view text = argv[i];
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc{} || end != text.data() + text.size() || size < kerbwise::kMinIconSize ||
        size > kerbwise::kMaxIconSize) {
      return usage("not an icon size: \"" + std::string(text) + "\"");
    }
    sizes.push_back(size);
  }
  if (sizes.empty()) return usage("no icon size given");

  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) {
    std::cerr << "kerbwise_icons: \"" << dir.string() << "\" is not a directory\n";
    return 1;
  }
  for (const int size : sizes) {
    const auto target = dir / ("kerbwise-" + std::to_string(size) + ".png");
    if (const auto problem = kerbwise::write_icon_png(target, kerbwise::render_icon(size))) {
      std::cerr << "kerbwise_icons: " << *problem << "\n";
      return 1;
    }
  }
  return 0;
}
