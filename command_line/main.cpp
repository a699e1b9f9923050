// kerbwise: the road-sign trainer in a window, or the export of its sign pictures. The options
// are read here, whatever the build has; the window is one of the things they start.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "command_line/help.h"
#include "export/sign_export.h"
#include "hosts/sdl/window_start.h"
#include "messages/message_text.h"

namespace {

using kerbwise::kUsage;

// What the user typed, fit for a one-line message.
std::string shown(std::string_view typed) {
  return kerbwise::escaped_for_message(typed);
}

// Writes `text` to standard output. A failed write (a full disk, a closed descriptor) is an
// error like any other: status 1, after one line on stderr.
int print(std::string_view text, std::string_view what) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return 0;
  }
  const int error = errno;
  std::cerr << "kerbwise: cannot write the " << what << ": " << std::strerror(error) << "\n";
  return 1;
}

struct Options {
  bool help = false;
  bool version = false;
  kerbwise::WindowRequest window;
  std::optional<std::filesystem::path> export_dir;
  kerbwise::PictureSize picture_size = kerbwise::PictureSize::screen;
};

// The options, or nothing after a usage message for an unknown option or a bad value.
std::optional<Options> parse(int argc, char** argv) {
  Options options;
  const auto fail = [](const std::string& why) {
    std::cerr << "kerbwise: " << why << "\n" << kUsage;
    return std::nullopt;
  };
  // A second value would silently win over the first ("--export-signs a --export-signs b"
  // writes only b), so every option is taken once.
  std::set<std::string, std::less<>> given;
  // The window's options, which the export would leave unused without a word.
  std::optional<std::string_view> window_option;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    std::optional<std::string_view> attached;
    if (const auto equals = argument.find('=');
        argument.starts_with("--") && equals != argument.npos) {
      attached = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
    }
    const bool takes_value = argument == "--scale" || argument == "--export-signs";
    if (attached && !takes_value) return fail("option " + shown(argument) + " takes no value");
    std::string_view value;
    if (takes_value) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("-")) {
        value = argv[++i];
      } else if (i + 1 < argc) {
        // Taking the next option as the value would hide a forgotten one: "--export-signs
        // --help" would make a directory named "--help".
        return fail("option " + std::string(argument) + " needs a value (for one that begins " +
                    "with \"-\", write " + std::string(argument) + "=VALUE)");
      } else {
        return fail("option " + std::string(argument) + " needs a value");
      }
    }

    if (argument.starts_with("--") && !given.emplace(argument).second) {
      return fail("option " + shown(argument) + " is given more than once");
    }
    if (argument == "--fullscreen" || argument == "--scale" || argument == "--gpu") {
      window_option = window_option.value_or(argument);
    }

    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--fullscreen") {
      options.window.fullscreen = true;
    } else if (argument == "--gpu") {
      options.window.gpu = true;
    } else if (argument == "--scale") {
      int scale = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
      if (error != std::errc{} || end != value.data() + value.size() || scale < 1 ||
          scale > kerbwise::kMaxWindowScale) {
        return fail("--scale needs a whole number from 1 to " +
                    std::to_string(kerbwise::kMaxWindowScale) + ", not \"" + shown(value) + "\"");
      }
      options.window.scale = scale;
    } else if (argument == "--raw-pages") {
      options.picture_size = kerbwise::PictureSize::page;
    } else if (argument == "--export-signs") {
      if (value.empty()) return fail("--export-signs needs a directory");
      options.export_dir = std::filesystem::path(value);
    } else {
      const std::string_view what =
          argument.starts_with("-") ? "unknown option " : "unexpected argument ";
      return fail(std::string(what) + shown(argv[i]));
    }
  }
  if (options.picture_size == kerbwise::PictureSize::page && !options.export_dir) {
    return fail("--raw-pages goes with --export-signs DIR");
  }
  if (window_option && options.export_dir) {
    return fail(std::string(*window_option) + " is for the window: --export-signs opens none");
  }
  return options;
}

// The export, which SIGINT, SIGTERM and SIGHUP stop cleanly: DIR is left with the whole old set
// or the whole new one, and once that is said the program ends by the signal.
int export_signs(const std::filesystem::path& dir, kerbwise::PictureSize picture_size) {
  const kerbwise::SignalsHeldBack held_back;
  return kerbwise::export_signs(dir, std::cerr, {.picture_size = picture_size});
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) return 2;
  if (options->help) return print(kerbwise::help_text(kerbwise::window_built_in()), "help");
  if (options->version) return print("kerbwise " KERBWISE_VERSION "\n", "version");
  if (options->export_dir) return export_signs(*options->export_dir, options->picture_size);

  return kerbwise::run_in_window(options->window);
}
