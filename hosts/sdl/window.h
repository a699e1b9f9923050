#pragma once

// The window and what it shows: the page at 4:3, as large as fits, crisp, with black bars
// around it. By default the CPU scales the page into the window's own pixels (no GPU context:
// a few megabytes and no driver threads); the GPU path is there for whoever wants it. SDL's
// types are only named here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/sdl/layout.h"
#include "hosts/sdl/scaler.h"
#include "hosts/sdl/title.h"
#include "hosts/sdl/window_start.h"
#include "platform/host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace kerbwise {

enum class WindowMode { windowed, fullscreen };
enum class Presentation { cpu, gpu };

struct WindowOptions {
  WindowMode mode = WindowMode::windowed;
  // The window is `scale` times 320×240; without it, a size that fits a small laptop screen.
  std::optional<int> scale;
  Presentation presentation = Presentation::cpu;
};

class PageWindow {
 public:
  static constexpr int kMaxScale = kMaxWindowScale;

  // Opens the window, not yet drawn; throws WindowUnavailable when it cannot be opened or its
  // screen cannot show the page. Needs SDL's video started (Video).
  explicit PageWindow(const WindowOptions& options);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Keeps a copy of `image` as what the window shows from now on; drawn at the next redraw().
  void show(const Image& image);
  // The window system changed or lost what the window shows: draw it all at the next redraw().
  void invalidate() { needs_redraw_ = redraw_whole_ = true; }
  // Draws what the window shows, if anything changed since it was last drawn. Never waits for
  // the display's vertical blank: a frame that starts or ends a pause is on screen at once.
  void redraw();
  void toggle_fullscreen();
  // Shown in the title bar (UTF-8), if it is not already.
  void set_title(const std::string& title);
  // The GPU renderer lost its target textures, or all of its textures.
  void targets_lost();
  void device_lost();

 private:
  void draw_on_cpu();
  void draw_on_gpu();
  void upload();
  void drop_textures();

  // Declared first, destroyed last: the textures and the renderer belong to the window.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // the GPU path only
  SDL_Texture* source_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  Size prescaled_size_{};
  Size largest_texture_{};
  bool render_targets_ = false;

  int image_width_ = 0;
  int image_height_ = 0;
  std::vector<std::uint8_t> image_pixels_;
  std::vector<std::uint32_t> image_argb_;  // the GPU path's upload
  Scaler scaler_;
  std::vector<std::uint32_t> unpacked_;  // the CPU path on a screen of other than 32-bit pixels
  bool needs_redraw_ = false;
  // Set when what the window shows is not the last picture drawn; otherwise the CPU path
  // redraws only the rows of the page that changed.
  bool redraw_whole_ = true;
  std::string title_ = kWindowTitle;
};

}  // namespace kerbwise
