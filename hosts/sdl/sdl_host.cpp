#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/sdl/key_mapping.h"
#include "platform/screen.h"

namespace kerbwise {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kTitle = "KERBWISE";
// The window shows 320×200 pixels at 4:3, so its natural unit is 320×240.
constexpr int kUnitWidth = 320;
constexpr int kUnitHeight = 240;
// 800×600 leaves room for a panel and a title bar on a 1366×768 screen.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
// Collecting events costs a round trip to the window system; the core asks at every step of a
// picture, so within a millisecond of the last look the answer is what was already collected.
constexpr HostTime kPollInterval = 1ms;
constexpr HostTime kSdlWaitSlack = 3ms;
constexpr HostTime kSettleTime = 200ms;

constexpr std::array<std::uint32_t, 16> kArgbPalette = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    argb[i] = 0xFF000000u | std::uint32_t{kPalette[i].r} << 16 | std::uint32_t{kPalette[i].g} << 8 |
              std::uint32_t{kPalette[i].b};
  }
  return argb;
}();

[[noreturn]] void unavailable(const std::string& what) {
  throw WindowUnavailable("cannot open a window (" + what + ": " + SDL_GetError() +
                          "); a desktop session with DISPLAY or WAYLAND_DISPLAY set is needed");
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// SDL's video drivers that show something a user can see and type into. SDL would fall back
// to its offscreen driver where there is no display, and the trainer would then wait for keys
// in a window nobody can see. Wayland is tried only where it can be reached at all: probing
// it without a runtime directory prints a complaint of its own.
bool is_display_driver(std::string_view name) {
  if (name == "offscreen" || name == "dummy" || name == "evdev") return false;
  if (name == "wayland" && environment("XDG_RUNTIME_DIR").empty()) return false;
  return true;
}

void start_video() {
  if (!environment("SDL_VIDEODRIVER").empty()) {  // the user's own choice of driver
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) unavailable("no video device");
    return;
  }
  std::string first_error;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !is_display_driver(driver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    if (first_error.empty()) first_error = SDL_GetError();
  }
  const std::string display = environment("DISPLAY");
  const std::string wayland = environment("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) {
    throw WindowUnavailable(
        "cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set; start kerbwise in a "
        "desktop session");
  }
  const std::string where = !display.empty() ? "DISPLAY=" + display : "WAYLAND_DISPLAY=" + wayland;
  throw WindowUnavailable("cannot open a window on " + where + " (" + first_error +
                          "); a running desktop session is needed");
}

// The largest 4:3 rectangle inside `width`×`height`, centred: the rest is black bars.
SDL_Rect four_by_three_inside(int width, int height) {
  SDL_Rect rect{0, 0, width, height};
  if (width * 3 > height * 4) {
    rect.w = (height * 8 + 3) / 6;
  } else {
    rect.h = (width * 6 + 4) / 8;
  }
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

// SIGINT and SIGTERM close the window like its close button. The signals are blocked in every
// thread and taken by one thread of their own, so they arrive as an event in the queue the
// program waits on, and wake it there.
class SignalBridge {
 public:
  SignalBridge() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
  }
  ~SignalBridge() {
    stop();
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }
  SignalBridge(const SignalBridge&) = delete;
  SignalBridge& operator=(const SignalBridge&) = delete;

  // Once SDL's event queue exists.
  void start() {
    thread_ = std::thread([this] {
      for (;;) {
        int signal_number = 0;
        if (sigwait(&signals_, &signal_number) != 0 || stopping_) return;
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
      }
    });
  }

  // Before SDL's event queue goes away.
  void stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  sigset_t signals_{};
  sigset_t previous_mask_{};
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

#ifdef __linux__
// ALSA's library prints its own complaints on stderr when it finds no sound card; a machine
// without sound is no error here. SDL loads the library at run time, and the same copy is
// loaded here first to turn those messages off.
void silent_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetErrorHandler = int (*)(ErrorHandler);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;  // kept open: SDL shares this copy
  if (const auto set_handler =
          reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set_handler(silent_alsa_error);
  }
}
#else
void silence_alsa() {}
#endif

// A short tone. The audio device is opened on the first beep and closed again when it has
// been quiet for a while: an open device keeps a thread playing silence, which would cost CPU
// while the program waits for a key.
class Beeper {
 public:
  ~Beeper() { close(); }

  void beep(HostTime now) {
    if (!open()) return;
    SDL_ClearQueuedAudio(device_);
    const std::vector<std::int16_t> tone = make_tone();
    SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
    SDL_PauseAudioDevice(device_, 0);
    close_at_ = now + kKeepOpen;
  }

  // When the device should be closed, if it is open.
  std::optional<HostTime> next_wake() const {
    if (device_ == 0) return std::nullopt;
    return close_at_;
  }

  void tick(HostTime now) {
    if (device_ != 0 && now >= close_at_) close();
  }

 private:
  static constexpr HostTime kKeepOpen = 2s;
  static constexpr double kToneHz = 880.0;
  static constexpr double kToneSeconds = 0.12;
  static constexpr double kFadeSeconds = 0.005;
  static constexpr double kAmplitude = 0.2 * 32767.0;

  // False where there is no audio: the beep is then silence.
  bool open() {
    if (device_ != 0) return true;
    if (!audio_available_) return false;
    if (!audio_initialised_) {
      audio_initialised_ = true;
      silence_alsa();
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_available_ = false;
        return false;
      }
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) audio_available_ = false;
    return device_ != 0;
  }

  void close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  // A square wave with its ends faded, so it starts and stops without a click.
  std::vector<std::int16_t> make_tone() const {
    const int rate = spec_.freq;
    const int count = static_cast<int>(kToneSeconds * rate);
    const int fade = std::max(1, static_cast<int>(kFadeSeconds * rate));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const double phase = std::fmod(i * kToneHz / rate, 1.0);
      const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
      const double value = (phase < 0.5 ? kAmplitude : -kAmplitude) * envelope;
      samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
  }

  bool audio_initialised_ = false;
  bool audio_available_ = true;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  HostTime close_at_{};
};

}  // namespace

class SdlHost::Window {
 public:
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void present(const Image& image);
  std::optional<InputEvent> wait_for_input(std::optional<HostTime> deadline);
  HostTime now() const { return std::chrono::duration_cast<HostTime>(Clock::now() - started_); }
  void beep() { beeper_.beep(now()); }

 private:
  // Video only: with the joystick or game-controller subsystems open, SDL polls for events
  // every millisecond instead of blocking.
  struct SdlLibrary {
    SdlLibrary() {
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
      SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
      SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
      if (SDL_Init(0) != 0) unavailable("SDL");
      try {
        start_video();
      } catch (...) {
        SDL_Quit();
        throw;
      }
    }
    ~SdlLibrary() { SDL_Quit(); }
  };

  // Collects what the window system has sent, blocking at most `timeout_ms` (0: not at all,
  // -1: until something arrives).
  void collect(int timeout_ms);
  void handle(const SDL_Event& event);
  void upload();
  void render();
  void drop_textures();
  void toggle_fullscreen();

  Clock::time_point started_ = Clock::now();
  SignalBridge signals_;
  SdlLibrary library_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaled_width_ = 0;
  int prescaled_height_ = 0;
  int max_texture_width_ = 0;
  int max_texture_height_ = 0;
  bool render_targets_ = false;

  int image_width_ = 0;
  int image_height_ = 0;
  std::vector<std::uint32_t> image_argb_;
  bool needs_render_ = false;
  bool exposed_ = false;

  std::deque<InputEvent> pending_;
  bool close_sent_ = false;
  std::uint16_t key_modifiers_ = 0;
  HostTime last_collect_{-kPollInterval};
  Beeper beeper_;
};

SdlHost::Window::Window(const WindowOptions& options) {
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  if (options.scale) {
    width = kUnitWidth * *options.scale;
    height = kUnitHeight * *options.scale;
  } else if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 &&
                              usable.h * 9 / 10 < height) {
    height = std::max(kUnitHeight, usable.h * 9 / 10);
    width = height * 4 / 3;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.mode == WindowMode::fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             flags);
  if (window_ == nullptr) unavailable("no window");
  SDL_SetWindowMinimumSize(window_, kUnitWidth, kUnitHeight);

  renderer_ = SDL_CreateRenderer(
      window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (renderer_ == nullptr) {
    SDL_DestroyWindow(window_);
    unavailable("no renderer");
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  max_texture_width_ = info.max_texture_width > 0 ? info.max_texture_width : 4096;
  max_texture_height_ = info.max_texture_height > 0 ? info.max_texture_height : 4096;
  render_targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;

  SDL_StartTextInput();
  signals_.start();
  // The window system shows a new window a little later and asks for its first picture then.
  // Waiting for that here keeps the vsync'd redraw it causes out of the first pause.
  const HostTime settle_until = now() + kSettleTime;
  while (!exposed_ && now() < settle_until) collect(1);
  needs_render_ = true;
  render();
}

SdlHost::Window::~Window() {
  signals_.stop();
  SDL_StopTextInput();
  drop_textures();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlHost::Window::drop_textures() {
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  source_ = nullptr;
  prescaled_ = nullptr;
  prescaled_width_ = 0;
  prescaled_height_ = 0;
}

void SdlHost::Window::present(const Image& image) {
  if (image.width != image_width_ || image.height != image_height_) {
    drop_textures();
    image_width_ = image.width;
    image_height_ = image.height;
  }
  image_argb_.resize(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), image_argb_.begin(),
                 [](std::uint8_t colour) { return kArgbPalette[colour & 0x0F]; });
  upload();
  needs_render_ = true;
  render();
}

void SdlHost::Window::upload() {
  if (image_width_ <= 0 || image_height_ <= 0) return;
  if (source_ == nullptr) {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                image_width_, image_height_);
    if (source_ == nullptr) return;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  }
  SDL_UpdateTexture(source_, nullptr, image_argb_.data(),
                    image_width_ * static_cast<int>(sizeof(std::uint32_t)));
}

// Pixels stay crisp and evenly sized at any window size: the image is first enlarged by whole
// numbers with nearest-neighbour sampling, then scaled once, linearly, to the 4:3 rectangle, so
// only the edges between pixels are blended.
void SdlHost::Window::render() {
  if (!needs_render_) return;
  needs_render_ = false;
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source_ != nullptr && output_width > 0 && output_height > 0) {
    const SDL_Rect target = four_by_three_inside(output_width, output_height);
    const int factor_x =
        std::clamp(target.w / image_width_, 1, std::max(1, max_texture_width_ / image_width_));
    const int factor_y =
        std::clamp(target.h / image_height_, 1, std::max(1, max_texture_height_ / image_height_));
    const int width = image_width_ * factor_x;
    const int height = image_height_ * factor_y;
    if (render_targets_ && (width != prescaled_width_ || height != prescaled_height_)) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaled_width_ = width;
      prescaled_height_ = height;
    }
    if (render_targets_ && prescaled_ != nullptr &&
        SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
    } else {
      SDL_RenderCopy(renderer_, source_, nullptr, &target);
    }
  }
  SDL_RenderPresent(renderer_);
}

void SdlHost::Window::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needs_render_ = true;
}

void SdlHost::Window::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      if (!close_sent_) pending_.push_back(InputEvent::close_request());
      close_sent_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (!close_sent_) pending_.push_back(InputEvent::close_request());
          close_sent_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          exposed_ = true;
          needs_render_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          needs_render_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      prescaled_width_ = 0;  // its pixels are gone; made again at the next render
      needs_render_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      drop_textures();
      upload();
      needs_render_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      key_modifiers_ = keysym.mod;
      const KeyMeaning meaning = map_key_press({keysym.sym, keysym.scancode, keysym.mod});
      if (meaning.kind == KeyMeaning::Kind::key) {
        pending_.push_back(InputEvent::key_text(meaning.key));
      } else if (meaning.kind == KeyMeaning::Kind::toggle_fullscreen && event.key.repeat == 0) {
        toggle_fullscreen();
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // The text follows the key press that typed it, so the modifiers of that press apply.
      TypedText typed = map_typed_text(event.text.text, key_modifiers_);
      for (KeyText& key : typed.keys) pending_.push_back(InputEvent::key_text(std::move(key)));
      if (typed.dropped > 0) beep();
      break;
    }
    default:
      break;
  }
}

void SdlHost::Window::collect(int timeout_ms) {
  SDL_Event event;
  if (timeout_ms != 0) {
    if (SDL_WaitEventTimeout(&event, timeout_ms) == 1) handle(event);
  } else {
    SDL_PumpEvents();
  }
  // The rest of what is queued, without asking the window system again.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(event);
  }
  last_collect_ = now();
  beeper_.tick(last_collect_);
  render();
}

std::optional<InputEvent> SdlHost::Window::wait_for_input(std::optional<HostTime> deadline) {
  for (;;) {
    if (!pending_.empty()) {
      InputEvent event = std::move(pending_.front());
      pending_.pop_front();
      return event;
    }
    const HostTime time = now();
    if (deadline && *deadline <= time) {
      if (time - last_collect_ < kPollInterval) return std::nullopt;
      collect(0);
      if (pending_.empty()) return std::nullopt;
      continue;
    }
    std::optional<HostTime> wake = deadline;
    if (const std::optional<HostTime> beeper_wake = beeper_.next_wake()) {
      wake = wake ? std::min(*wake, *beeper_wake) : *beeper_wake;
    }
    if (!wake) {
      collect(-1);
      continue;
    }
    // SDL's timed wait ends up to two milliseconds late, so it stops short of the deadline and
    // the last few milliseconds are slept on the monotonic clock: a pause ends on its deadline.
    const auto queue_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(*wake - time - kSdlWaitSlack);
    if (queue_ms.count() > 0) {
      collect(static_cast<int>(std::min<std::int64_t>(queue_ms.count(), 1'000'000)));
    } else {
      std::this_thread::sleep_until(started_ + *wake);
      beeper_.tick(now());
    }
  }
}

SdlHost::SdlHost(const WindowOptions& options) : window_(std::make_unique<Window>(options)) {}

SdlHost::~SdlHost() = default;

void SdlHost::present(const Image& image) {
  window_->present(image);
}

std::optional<InputEvent> SdlHost::wait_for_input(std::optional<HostTime> deadline) {
  return window_->wait_for_input(deadline);
}

HostTime SdlHost::now() const {
  return window_->now();
}

double SdlHost::seconds_since_midnight() const {
  const auto time = std::chrono::system_clock::now();
  const std::time_t whole_seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  const double fraction =
      std::chrono::duration<double>(time - std::chrono::system_clock::from_time_t(whole_seconds))
          .count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + std::max(0.0, fraction);
}

void SdlHost::beep() {
  window_->beep();
}

}  // namespace kerbwise
