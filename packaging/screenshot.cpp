// kerbwise_screenshot: the screenshot the desktop's software centre shows, taken from the
// trainer's own pages. The whole program runs on the headless host: R at the menu starts the
// review, and the picture is the slide of one sign with its name under it, enlarged to the 4:3
// shape of the screen the trainer is shown on.
//   kerbwise_screenshot OUT.png [SIGN]

#include <charconv>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/trainer.h"
#include "export/fresh_file.h"
#include "export/png_memory.h"
#include "hosts/headless/headless_host.h"
#include "platform/screen.h"
#include "signs/signs.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDefaultSign = 15;

int usage(std::string_view why) {
  std::cerr << "kerbwise_screenshot: " << why << "\n"
            << "Usage: kerbwise_screenshot OUT.png [SIGN]   (SIGN 1 to " << kerbwise::kSignCount
            << ", default " << kDefaultSign << ")\n";
  return 2;
}

// The visible page halfway through the captioned half of the review slide of `sign`.
std::vector<std::uint8_t> review_slide(int sign) {
  kerbwise::HeadlessHost host;
  host.keep_frames(false);
  // The title's banner takes one second; R then starts the slide show. Each slide lasts two
  // seconds, its caption appearing after the first.
  host.press("r", kerbwise::Timing::at_ms(1000));
  host.set_time_limit(1s + std::chrono::seconds(2 * (sign - 1)) + 1500ms);
  kerbwise::Trainer trainer(host);
  try {
    kerbwise::run_to_end(trainer, host);
  } catch (const kerbwise::ScriptExhausted&) {
  }
  const kerbwise::Frame& frame = host.last_frame();
  if (frame.width != kerbwise::kPageWidth || frame.height != kerbwise::kPageHeight ||
      trainer.state().review_index != sign) {
    return {};
  }
  return frame.pixels;
}

bool write_png(const char* path, const std::vector<std::uint8_t>& page) {
  // The 4:3 screen without blurred text.
  const std::vector<std::uint8_t> pixels = kerbwise::enlarged_to_screen(page.data());
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> problem = kerbwise::encode_palette_png(
      pixels.data(), kerbwise::kScreenWidth, kerbwise::kScreenHeight, bytes);
  if (!problem) {
    if (const int error = kerbwise::replace_file(path, bytes); error != 0) {
      problem = std::system_category().message(error);
    }
  }
  if (problem)
    std::cerr << "kerbwise_screenshot: cannot write \"" << path << "\": " << *problem << "\n";
  return !problem;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string_view(argv[1]).empty()) return usage("wrong arguments");
  int sign = kDefaultSign;
  if (argc == 3) {
    const std::string_view text = argv[2];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), sign);
    if (error != std::errc{} || end != text.data() + text.size() || sign < 1 ||
        sign > kerbwise::kSignCount) {
      return usage("not a sign: \"" + std::string(text) + "\"");
    }
  }
  const std::vector<std::uint8_t> page = review_slide(sign);
  if (page.empty()) {
    std::cerr << "kerbwise_screenshot: the review did not reach the slide of sign " << sign << "\n";
    return 1;
  }
  return write_png(argv[1], page) ? 0 : 1;
}
