// The floor the window is measured against: the least a program must do to show the trainer's
// pictures. It shows the very frames the trainer presents, at the same moments: it first plays
// the trainer on the headless host with the same keys, then opens a window with no GL and, at
// each key, shows the frames that followed that key there, each scaled whole to the window by
// nearest neighbour and sent whole. Nothing else: no key mapping, no sound, no signals.
//   floor_window [--fullscreen] [--size WIDTHxHEIGHT] KEYS
// KEYS are the keys the measurement will press, in order (each one character); the window's
// title is "floor".

#include <SDL.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sdl/layout.h"
#include "platform/screen.h"

namespace {

using namespace kerbwise;

// A frame as runs of one colour: a sign's page is mostly black, so the fifty or so frames
// take a few kilobytes and the floor's memory is that of its window.
struct StoredFrame {
  HostTime time{};
  int width = 0;
  int height = 0;
  std::vector<std::pair<std::uint8_t, std::uint16_t>> runs;

  explicit StoredFrame(const Frame& frame)
      : time(frame.time), width(frame.width), height(frame.height) {
    for (const std::uint8_t colour : frame.pixels) {
      if (!runs.empty() && runs.back().first == colour && runs.back().second < 0xFFFF) {
        ++runs.back().second;
      } else {
        runs.push_back({colour, 1});
      }
    }
  }
  void unpack(std::vector<std::uint8_t>& pixels) const {
    pixels.clear();
    for (const auto& [colour, count] : runs) pixels.insert(pixels.end(), count, colour);
  }
};

// The frames that follow one key (the first act: the start), each at its time after the key.
struct Act {
  std::vector<StoredFrame> frames;
};

// Plays the trainer with `keys`, each typed when it next waits for a key with no deadline.
std::vector<Act> trainer_acts(const std::string& keys) {
  HeadlessHost host;
  Trainer trainer(host);
  std::vector<Act> acts(1);
  std::vector<HostTime> act_start(1, HostTime::zero());
  std::size_t next_key = 0;
  std::size_t taken = 0;
  const auto take_frames = [&] {
    for (; taken < host.frames().size(); ++taken) {
      acts.back().frames.emplace_back(host.frames()[taken]);
      acts.back().frames.back().time -= act_start.back();
    }
  };
  host.on_idle([&] {
    take_frames();
    if (next_key == keys.size()) return;
    act_start.push_back(host.now());
    acts.emplace_back();
    host.press(std::string(1, keys[next_key++]));
  });
  try {
    run_to_end(trainer, host);
  } catch (const ScriptExhausted&) {
  }
  take_frames();
  return acts;
}

class FloorWindow {
 public:
  FloorWindow(int width, int height, bool fullscreen) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    window_ = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (window_ == nullptr) throw std::runtime_error(SDL_GetError());
  }
  ~FloorWindow() {
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  FloorWindow(const FloorWindow&) = delete;
  FloorWindow& operator=(const FloorWindow&) = delete;

  void show(const StoredFrame& frame) {
    frame.unpack(page_pixels_);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
    const Rect box = four_by_three_inside(surface->w, surface->h);
    std::uint32_t palette[16];
    for (int i = 0; i < 16; ++i) {
      palette[i] = SDL_MapRGB(surface->format, kPalette[i].r, kPalette[i].g, kPalette[i].b);
    }
    SDL_FillRect(surface, nullptr, palette[0]);
    std::vector<int> column(std::size_t(box.width));
    for (int x = 0; x < box.width; ++x) column[std::size_t(x)] = x * frame.width / box.width;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    int last_source = -1;
    for (int y = 0; y < box.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(pixels + (box.y + y) * surface->pitch) + box.x;
      const int source = y * frame.height / box.height;
      if (source == last_source) {
        std::memcpy(row, reinterpret_cast<std::uint8_t*>(row) - surface->pitch,
                    std::size_t(box.width) * 4);
        continue;
      }
      const std::uint8_t* page = page_pixels_.data() + std::size_t(source) * frame.width;
      for (int x = 0; x < box.width; ++x) row[x] = palette[page[column[std::size_t(x)]] & 15];
      last_source = source;
    }
    SDL_UpdateWindowSurface(window_);
  }

 private:
  SDL_Window* window_ = nullptr;
  std::vector<std::uint8_t> page_pixels_;
};

}  // namespace

int main(int argc, char** argv) {
  int width = 800, height = 600;
  bool fullscreen = false;
  std::string keys;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--fullscreen") {
      fullscreen = true;
    } else if (argument == "--size" && i + 1 < argc &&
               std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {
    } else {
      keys = argument;
    }
  }
  using Clock = std::chrono::steady_clock;
  const std::vector<Act> acts = trainer_acts(keys);
  malloc_trim(0);  // the trainer's run is over: its memory goes back
  try {
    FloorWindow window(width, height, fullscreen);
    std::size_t act = 0, next = 0;
    Clock::time_point act_start = Clock::now();
    const StoredFrame* shown = nullptr;
    for (;;) {
      // Every frame that is due, then a wait for the next one or for a key.
      int timeout_ms = -1;
      while (next < acts[act].frames.size()) {
        const StoredFrame& frame = acts[act].frames[next];
        const auto due = act_start + frame.time;
        if (due > Clock::now()) {
          timeout_ms = static_cast<int>(
              std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count());
          break;
        }
        window.show(frame);
        shown = &frame;
        ++next;
      }
      SDL_Event event;
      const int got =
          timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms);
      if (got == 0) continue;
      if (event.type == SDL_QUIT) break;
      if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && act + 1 < acts.size()) {
        ++act;
        next = 0;
        act_start = Clock::now();
      } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED &&
                 shown != nullptr) {
        window.show(*shown);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "floor_window: %s\n", error.what());
    return 1;
  }
  return 0;
}
