// Looks at the kerbwise window the way a user does, for the window test: captures it from the
// X server, scales the picture back to the page's own pixels and compares it, pixel by pixel,
// with what the core says must be on screen at that point.
//
//   window_probe wait WINDOW SCREEN SECONDS [--sign N] [--name NAME] [--answer KEY] [--save DIR]
//                [--ready FILE]
//       Polls the window until it shows SCREEN (title, instructions, typed, sign, review,
//       answers or verdict), at most SECONDS; FILE is created once the expected pages are
//       computed and polling starts, so that a screen shown only briefly is not missed. "sign"
//       is any of the signs' pictures and prints the index it matched; "review" is any slide of a
//       review, with or without its name; "typed" is the name prompt with NAME typed
//       and not yet entered; "answers" and "verdict" are those of a test whose first sign is N,
//       taken by the player NAME who answers KEY. Exit status 0 on a match; 1 on a timeout,
//       with the last capture, its scaled-back page and the expected page saved as PNG files in
//       DIR.
//   window_probe screenshot WINDOW FILE
//       Saves the window as it is as a PNG file.
//   window_probe close WINDOW
//       Asks the window to close, as a window manager's close button does.
//   window_probe resize WINDOW WIDTH HEIGHT SECONDS
//       Resizes the window, as a window manager does, and waits until the program has taken
//       the change and drawn what it changed, SECONDS at most; exit status 1 if it did not.
//       The program answers a window manager's ping when it reads its events, in order, and
//       reads them again only once it has drawn: two pings answered one after the other show
//       both.
//   window_probe maps SECONDS --ready FILE
//       Prints "mapped ID" for every window shown on the screen from now on, and "destroyed ID"
//       for every one that goes, for SECONDS at most; FILE is created once it is watching.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/pc/cp437.h"
#include "hosts/sdl/layout.h"
#include "platform/screen.h"
#include "signs/signs.h"
#include "tests/support/image_files.h"
#include "tests/support/screen_reading.h"

// Xlib last: its macros (None, Status, Bool) would otherwise reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace {

using namespace kerbwise;
using Clock = std::chrono::steady_clock;

using testing::PaletteImage;
using testing::RgbImage;
using Picture = RgbImage;

// --- What the core says is visible ---------------------------------------------------------

PaletteImage page_of(const Frame& frame) {
  return {frame.width, frame.height, frame.pixels};
}

// What a review holds on screen, slide by slide: each sign alone, then with its name under it.
// A picture held for half a second or more is one of those; the review is played from the title
// on the headless host and ends with its last slide.
std::vector<PaletteImage> review_pages() {
  HeadlessHost host;
  Trainer trainer(host);
  std::size_t review_start = 0;
  int idle = 0;
  host.on_idle([&] {
    if (idle++ > 0) throw ScriptExhausted("the review is over");
    review_start = host.frames().size();
    host.type("r");
  });
  try {
    run_to_end(trainer, host);
  } catch (const ScriptExhausted&) {
  }
  std::vector<PaletteImage> pages;
  const std::vector<Frame>& frames = host.frames();
  for (std::size_t i = review_start; i + 1 < frames.size(); ++i) {
    if (pages.size() == 2 * kSignCount) break;
    if (frames[i + 1].time - frames[i].time >= std::chrono::milliseconds(500)) {
      pages.push_back(page_of(frames[i]));
    }
  }
  return pages;
}

struct TestScreens {
  int first_sign = 0;
  PaletteImage title, instructions, typed, answers, verdict;
};

// A test on the headless host, step by step as the window test drives the real one: "t" at
// the menu, the name and Enter at the prompt, the answer at the answer list. The clock seeds
// the random choice, so the time of day decides which sign comes first.
struct NotThisSign {};

TestScreens headless_test(double time_of_day, std::string_view name, std::string_view answer,
                          std::optional<int> wanted_sign = std::nullopt) {
  HeadlessHost host;
  host.set_time_of_day(time_of_day);
  TestScreens screens;
  int idle = 0;
  std::size_t verdict_frame = 0;
  Trainer trainer(host);
  host.on_idle([&] {
    switch (idle++) {
      case 0:
        screens.title = page_of(host.last_frame());
        host.type("t");
        break;
      case 1:
        screens.instructions = page_of(host.last_frame());
        host.type(name);
        break;
      case 2:
        screens.typed = page_of(host.last_frame());
        host.type("\r");
        break;
      case 3:
        screens.answers = page_of(host.last_frame());
        screens.first_sign = trainer.state().current_sign;
        if (wanted_sign && screens.first_sign != *wanted_sign) throw NotThisSign{};
        verdict_frame = host.frames().size();
        host.type(answer);
        break;
      default:
        break;  // the next question's answer list: the run is over
    }
  });
  try {
    run_to_end(trainer, host);
  } catch (const ScriptExhausted&) {
  }
  if (verdict_frame < host.frames().size()) {
    screens.verdict = page_of(host.frames()[verdict_frame]);
  }
  return screens;
}

// The test whose first sign is `sign`: some time of day in hundredths gives it.
std::optional<TestScreens> headless_test_with_first_sign(int sign, std::string_view name,
                                                         std::string_view answer) {
  for (int hundredths = 0; hundredths < 100'000; ++hundredths) {
    try {
      return headless_test(12 * 3600.0 + hundredths / 100.0, name, answer, sign);
    } catch (const NotThisSign&) {
    }
  }
  return std::nullopt;
}

// --- The window -----------------------------------------------------------------------------

int x_errors = 0;
int count_x_error(Display*, XErrorEvent*) {
  ++x_errors;
  return 0;
}

class XConnection {
 public:
  XConnection() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
      std::fprintf(stderr, "window_probe: cannot open display %s\n", std::getenv("DISPLAY"));
      std::exit(2);
    }
    XSetErrorHandler(count_x_error);
  }
  ~XConnection() { XCloseDisplay(display_); }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long bits = mask >> shift;
  return static_cast<int>(((pixel >> shift) & bits) * 255 / bits);
}

// The window's contents as the screen shows them, or nothing while it is not viewable.
std::optional<Picture> capture(const XConnection& x, Window window) {
  const int errors_before = x_errors;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.get(), window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(x.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(x.get(), False);
  if (image == nullptr || x_errors != errors_before) {
    if (image != nullptr) XDestroyImage(image);
    return std::nullopt;
  }
  Picture picture{attributes.width, attributes.height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x_position = 0; x_position < picture.width; ++x_position) {
      const unsigned long pixel = XGetPixel(image, x_position, y);
      picture.pixels.push_back({static_cast<std::uint8_t>(channel(pixel, image->red_mask)),
                                static_cast<std::uint8_t>(channel(pixel, image->green_mask)),
                                static_cast<std::uint8_t>(channel(pixel, image->blue_mask))});
    }
  }
  XDestroyImage(image);
  return picture;
}

// --- Commands -------------------------------------------------------------------------------

struct Arguments {
  std::optional<int> sign;
  std::string name = "Ann";
  std::string answer = "a";
  std::filesystem::path save_dir = ".";
  std::optional<std::filesystem::path> ready_file;
};

std::optional<long> number(std::string_view text, int base = 10) {
  long value = 0;
  if (text.starts_with("0x")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int usage() {
  std::fprintf(stderr,
               "usage: window_probe wait WINDOW SCREEN SECONDS [--sign N] [--name NAME] "
               "[--answer KEY] [--save DIR] [--ready FILE]\n"
               "       window_probe screenshot WINDOW FILE\n"
               "       window_probe close WINDOW\n"
               "       window_probe resize WINDOW WIDTH HEIGHT SECONDS\n"
               "       window_probe maps SECONDS --ready FILE\n");
  return 2;
}

int wait_for(const XConnection& x, Window window, std::string_view screen, double seconds,
             const Arguments& arguments) {
  // The pages that count as the screen: for "sign" any sign's picture, which sign_shown
  // tells apart, with sign 1 standing for them in a failure's pictures.
  std::vector<PaletteImage> candidates;
  if (screen == "sign") {
    const Page first = sign_picture(1);
    candidates.push_back({kPageWidth, kPageHeight, {first.begin(), first.end()}});
  } else if (screen == "review") {
    candidates = review_pages();
    if (candidates.size() != 2 * kSignCount) {
      std::fprintf(stderr, "window_probe: the review held %zu pictures, not %d\n",
                   candidates.size(), 2 * kSignCount);
      return 2;
    }
  } else if (screen == "title" || screen == "instructions" || screen == "typed") {
    const TestScreens screens = headless_test(12 * 3600.0, arguments.name, arguments.answer);
    candidates.push_back(screen == "title"          ? screens.title
                         : screen == "instructions" ? screens.instructions
                                                    : screens.typed);
  } else if (screen == "answers" || screen == "verdict") {
    if (!arguments.sign) return usage();
    const std::optional<TestScreens> screens =
        headless_test_with_first_sign(*arguments.sign, arguments.name, arguments.answer);
    if (!screens) {
      std::fprintf(stderr, "window_probe: no test starts with sign %d\n", *arguments.sign);
      return 2;
    }
    candidates.push_back(screen == "answers" ? screens->answers : screens->verdict);
  } else {
    return usage();
  }
  const PaletteImage& expected = candidates[0];
  const auto scaled = [&](const Picture& picture) {
    return testing::scaled_back(picture, four_by_three_inside(picture.width, picture.height),
                                expected.width, expected.height);
  };

  // The expected pages are known: the caller may now make the window change.
  if (arguments.ready_file) std::fclose(std::fopen(arguments.ready_file->c_str(), "w"));

  const Clock::time_point give_up = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
  std::optional<Picture> last_capture;
  for (;;) {
    if (std::optional<Picture> picture = capture(x, window)) {
      const PaletteImage shown = scaled(*picture);
      if (screen == "sign") {
        if (const auto sign = testing::sign_shown(shown.colours, shown.width, shown.height)) {
          std::printf("%d\n", *sign);
          return 0;
        }
      } else if (std::find(candidates.begin(), candidates.end(), shown) != candidates.end()) {
        return 0;
      }
      last_capture = std::move(picture);
    }
    if (Clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }

  const std::string prefix = std::string(screen);
  std::fprintf(stderr, "window_probe: the window did not show the %s screen within %.0f s\n",
               prefix.c_str(), seconds);
  std::filesystem::create_directories(arguments.save_dir);
  testing::write_png(arguments.save_dir / (prefix + "-expected.png"),
                     testing::in_palette_colours(expected));
  if (last_capture) {
    const PaletteImage shown = scaled(*last_capture);
    int differing = 0;
    for (std::size_t i = 0; i < shown.colours.size(); ++i)
      differing += shown.colours[i] != expected.colours[i];
    std::fprintf(stderr, "window_probe: %d of %zu pixels differ from the expected page\n",
                 differing, shown.colours.size());
    testing::write_png(arguments.save_dir / (prefix + "-actual.png"),
                       testing::in_palette_colours(shown));
    testing::write_png(arguments.save_dir / (prefix + "-capture.png"), *last_capture);
  } else {
    std::fprintf(stderr, "window_probe: the window could not be captured at all\n");
  }
  std::fprintf(stderr, "window_probe: pictures saved in %s\n", arguments.save_dir.c_str());
  return 1;
}

int close_window(const XConnection& x, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.get(), window, False, NoEventMask, &event);
  XSync(x.get(), False);
  return x_errors == 0 ? 0 : 1;
}

// Sends the window manager's ping to `window` and waits for its answer until `give_up`.
bool pinged(const XConnection& x, Window window, long serial, Clock::time_point give_up) {
  const Atom protocols = XInternAtom(x.get(), "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(x.get(), "_NET_WM_PING", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = serial;  // stands for the time stamp, which comes back unchanged
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(x.get(), window, False, NoEventMask, &event);
  XFlush(x.get());
  for (;;) {
    while (XPending(x.get()) > 0) {
      XEvent answer;
      XNextEvent(x.get(), &answer);
      if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
          answer.xclient.data.l[0] == static_cast<long>(ping) &&
          answer.xclient.data.l[1] == serial &&
          answer.xclient.data.l[2] == static_cast<long>(window)) {
        return true;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(x.get()), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

int resize(const XConnection& x, Window window, int width, int height, double seconds) {
  const Clock::time_point give_up = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
  // The answers go to the root window, as to a window manager.
  XSelectInput(x.get(), DefaultRootWindow(x.get()), SubstructureNotifyMask);
  XResizeWindow(x.get(), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  for (const long serial : {1L, 2L}) {
    if (!pinged(x, window, serial, give_up)) {
      std::fprintf(stderr,
                   "window_probe: the program did not answer ping %ld of 2 within %.0f s after "
                   "the resize to %dx%d%s\n",
                   serial, seconds, width, height, x_errors > 0 ? " (the window is gone)" : "");
      return 1;
    }
  }
  return x_errors == 0 ? 0 : 1;
}

int watch_maps(const XConnection& x, double seconds, const std::filesystem::path& ready_file) {
  const Window root = DefaultRootWindow(x.get());
  XSelectInput(x.get(), root, SubstructureNotifyMask);
  XSync(x.get(), False);
  std::fclose(std::fopen(ready_file.c_str(), "w"));
  const Clock::time_point give_up = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
  while (Clock::now() < give_up) {
    while (XPending(x.get()) > 0) {
      XEvent event;
      XNextEvent(x.get(), &event);
      if (event.type == MapNotify && event.xmap.event == root) {
        std::printf("mapped %lu\n", event.xmap.window);
      } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
        std::printf("destroyed %lu\n", event.xdestroywindow.window);
      }
      std::fflush(stdout);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
    pollfd connection{ConnectionNumber(x.get()), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::max<long>(0, left.count())));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  if (command == "maps") {
    const std::optional<long> seconds = number(argv[2]);
    if (!seconds || argc != 5 || std::string_view(argv[3]) != "--ready") return usage();
    return watch_maps(XConnection(), static_cast<double>(*seconds), argv[4]);
  }
  const std::optional<long> window = number(argv[2]);
  if (!window) return usage();
  const XConnection x;

  if (command == "close" && argc == 3) return close_window(x, static_cast<Window>(*window));
  if (command == "resize" && argc == 6) {
    const std::optional<long> width = number(argv[3]);
    const std::optional<long> height = number(argv[4]);
    const std::optional<long> seconds = number(argv[5]);
    if (!width || !height || !seconds || *width < 1 || *height < 1) return usage();
    return resize(x, static_cast<Window>(*window), static_cast<int>(*width),
                  static_cast<int>(*height), static_cast<double>(*seconds));
  }
  if (command == "screenshot" && argc == 4) {
    const std::optional<Picture> picture = capture(x, static_cast<Window>(*window));
    return picture && testing::write_png(argv[3], *picture) ? 0 : 1;
  }
  if (command != "wait" || argc < 5) return usage();
  const std::optional<long> seconds = number(argv[4]);
  if (!seconds) return usage();
  Arguments arguments;
  for (int i = 5; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    if (option == "--sign") {
      const std::optional<long> sign = number(value);
      if (!sign || *sign < 1 || *sign > kSignCount) return usage();
      arguments.sign = static_cast<int>(*sign);
    } else if (option == "--name") {
      // Typed as UTF-8; the program stores the 8-bit codes of the letters its set holds.
      arguments.name.clear();
      for (const KeyText& key : typed_keys(value).keys) arguments.name += key;
    } else if (option == "--answer") {
      arguments.answer = value;
    } else if (option == "--save") {
      arguments.save_dir = value;
    } else if (option == "--ready") {
      arguments.ready_file = value;
    } else {
      return usage();
    }
  }
  if ((argc - 5) % 2 != 0) return usage();
  return wait_for(x, static_cast<Window>(*window), argv[3], static_cast<double>(*seconds),
                  arguments);
}
