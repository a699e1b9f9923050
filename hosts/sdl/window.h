#pragma once

// The window and what it shows: the page at 4:3, as large as fits, crisp, with black bars
// around it. Only this file's implementation draws; SDL's types are only named here.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace kerbwise {

enum class WindowMode { windowed, fullscreen };

struct WindowOptions {
  WindowMode mode = WindowMode::windowed;
  // The window is `scale` times 320×240; without it, a size that fits a small laptop screen.
  std::optional<int> scale;
};

class Window {
 public:
  static constexpr int kMaxScale = 8;

  // Opens the window, not yet drawn; throws WindowUnavailable when it cannot be opened. Needs
  // SDL's video started (Video).
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Keeps `image` as what the window shows from now on, and draws it at the next redraw().
  void show(const Image& image);
  // The window system changed or lost what the window shows: draw again at the next redraw().
  void invalidate() { needs_redraw_ = true; }
  // Draws what the window shows, if anything changed since it was last drawn.
  void redraw();
  void toggle_fullscreen();
  // The renderer lost its target textures, or all of its textures.
  void targets_lost();
  void device_lost();

 private:
  void upload();
  void drop_textures();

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
  bool needs_redraw_ = false;
};

}  // namespace kerbwise
