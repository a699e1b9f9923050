#include "hosts/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "export/icon.h"
#include "hosts/sdl/layout.h"
#include "hosts/sdl/video.h"
#include "platform/screen.h"

namespace kerbwise {

namespace {

constexpr const char* kTitle = "KERBWISE";
// The window shows 320×200 pixels at 4:3, so its natural unit is 320×240.
constexpr int kUnitWidth = 320;
constexpr int kUnitHeight = 240;
// 800×600 leaves room for a panel and a title bar on a 1366×768 screen.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kWindowIconSize = 64;

constexpr std::array<std::uint32_t, 16> kArgbPalette = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    argb[i] = 0xFF000000u | std::uint32_t{kPalette[i].r} << 16 | std::uint32_t{kPalette[i].g} << 8 |
              std::uint32_t{kPalette[i].b};
  }
  return argb;
}();

// The window as the window system first shows it: its size, title and flags.
SDL_Window* open_window(const WindowOptions& options) {
  // The same icon as the menu entry's, for window managers that show the window's own. Drawn
  // before the window opens: SDL replaces a new window by one the renderer can use, and the
  // window tests must not find the first one still there.
  IconImage icon = render_icon(kWindowIconSize);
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
  SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, flags);
  if (window == nullptr) window_unavailable("no window");
  SDL_SetWindowMinimumSize(window, kUnitWidth, kUnitHeight);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          icon.rgba.data(), icon.size, icon.size, 32, 4 * icon.size, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
  return window;
}

}  // namespace

Window::Window(const WindowOptions& options) : window_(open_window(options)) {
  renderer_ = SDL_CreateRenderer(
      window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (renderer_ == nullptr) {
    SDL_DestroyWindow(window_);
    window_unavailable("no renderer");
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  max_texture_width_ = info.max_texture_width > 0 ? info.max_texture_width : 4096;
  max_texture_height_ = info.max_texture_height > 0 ? info.max_texture_height : 4096;
  render_targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  needs_redraw_ = true;
}

Window::~Window() {
  drop_textures();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void Window::drop_textures() {
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  source_ = nullptr;
  prescaled_ = nullptr;
  prescaled_width_ = 0;
  prescaled_height_ = 0;
}

void Window::show(const Image& image) {
  if (image.width != image_width_ || image.height != image_height_) {
    drop_textures();
    image_width_ = image.width;
    image_height_ = image.height;
  }
  image_argb_.resize(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), image_argb_.begin(),
                 [](std::uint8_t colour) { return kArgbPalette[colour & 0x0F]; });
  upload();
  needs_redraw_ = true;
}

void Window::upload() {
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
void Window::redraw() {
  if (!needs_redraw_) return;
  needs_redraw_ = false;
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source_ != nullptr && output_width > 0 && output_height > 0) {
    const Rect box = four_by_three_inside(output_width, output_height);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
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

void Window::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needs_redraw_ = true;
}

void Window::targets_lost() {
  prescaled_width_ = 0;  // its pixels are gone; made again at the next redraw
  needs_redraw_ = true;
}

void Window::device_lost() {
  drop_textures();
  upload();
  needs_redraw_ = true;
}

}  // namespace kerbwise
