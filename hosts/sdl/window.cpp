#include "hosts/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "export/icon.h"
#include "hosts/sdl/layout.h"
#include "hosts/sdl/title.h"
#include "hosts/sdl/video.h"
#include "hosts/sdl/window_system_size.h"
#include "platform/screen.h"

namespace kerbwise {

namespace {

// The window shows 320×200 pixels at 4:3, so its natural unit is 320×240.
constexpr int kUnitWidth = 320;
constexpr int kUnitHeight = 240;
// 800×600 leaves room for a panel and a title bar on a 1366×768 screen.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kWindowIconSize = 64;
// The 16 colours need more than 256 colours' worth of pixel: an 8-bit screen maps them to
// whatever its colour map holds.
constexpr int kFewestBitsPerPixel = 15;

constexpr std::array<std::uint32_t, 16> kArgbPalette = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    argb[i] = 0xFF000000u | std::uint32_t{kPalette[i].r} << 16 | std::uint32_t{kPalette[i].g} << 8 |
              std::uint32_t{kPalette[i].b};
  }
  return argb;
}();
constexpr PixelPacking kArgbPacking{16, 8, 0, 0xFF000000u};

// The window with its size, title and flags, still hidden: it is shown once it can be drawn.
SDL_Window* open_window(const WindowOptions& options) {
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
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.mode == WindowMode::fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window == nullptr) window_unavailable("the window could not be created");
  SDL_SetWindowMinimumSize(window, kUnitWidth, kUnitHeight);
  return window;
}

// The same icon as the menu entry's, for window managers that show the window's own.
void set_icon(SDL_Window* window) {
  IconImage icon = render_icon(kWindowIconSize);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          icon.rgba.data(), icon.size, icon.size, 32, 4 * icon.size, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

// How a 32-bit window pixel holds its colours, if it holds each in a byte of its own.
std::optional<PixelPacking> packing_of(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4 || format.Rmask != 0xFFu << format.Rshift ||
      format.Gmask != 0xFFu << format.Gshift || format.Bmask != 0xFFu << format.Bshift) {
    return std::nullopt;
  }
  return PixelPacking{format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

}  // namespace

PageWindow::PageWindow(const WindowOptions& options) : window_(open_window(options)) {
  try {
    // SDL knows no pixel format for a screen of a colour map (8-bit colour).
    const Uint32 format = SDL_GetWindowPixelFormat(window_);
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BITSPERPIXEL(format) < kFewestBitsPerPixel) {
      throw WindowUnavailable("cannot use the screen of " + display_name() +
                              ": its colours are not 16-bit colour or more, which the 16 colours "
                              "of the page need");
    }
    if (options.presentation == Presentation::gpu) {
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
      if (renderer_ == nullptr) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
      }
      if (renderer_ == nullptr) window_unavailable("no renderer for the window");
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(renderer_, &info);
      largest_texture_ = {info.max_texture_width, info.max_texture_height};
      render_targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    } else {
      // SDL would otherwise open a GL context to try whether the GPU is faster; the user's own
      // SDL_FRAMEBUFFER_ACCELERATION still decides.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      if (SDL_GetWindowSurface(window_) == nullptr) {
        window_unavailable("the window has no picture to draw into");
      }
    }
    // Shown only now, with its icon: with --gpu, SDL replaces the window by one its renderer can
    // use, and nobody (a window manager, a panel, the window tests) may see the first one, or
    // a window without its icon.
    set_icon(window_);
    SDL_ShowWindow(window_);
  } catch (...) {
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    throw;
  }
  needs_redraw_ = true;
}

PageWindow::~PageWindow() {
  drop_textures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void PageWindow::drop_textures() {
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  source_ = nullptr;
  prescaled_ = nullptr;
  prescaled_size_ = {};
}

void PageWindow::show(const Image& image) {
  if (image.width != image_width_ || image.height != image_height_) {
    drop_textures();
    image_width_ = image.width;
    image_height_ = image.height;
  }
  image_pixels_.assign(image.pixels.begin(), image.pixels.end());
  needs_redraw_ = true;
}

void PageWindow::redraw() {
  if (!needs_redraw_) return;
  needs_redraw_ = false;
  if (renderer_ != nullptr) {
    draw_on_gpu();
  } else {
    draw_on_cpu();
  }
}

void PageWindow::draw_on_cpu() {
  Size size;
  SDL_GetWindowSizeInPixels(window_, &size.width, &size.height);
  if (!worth_drawing(size)) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  // What the window system shows of the surface: all of it, unless SDL took the window to be
  // larger than it is.
  Size area{surface->w, surface->h};
  if (const std::optional<Size> shown = window_system_size(window_)) {
    area = {std::min(area.width, shown->width), std::min(area.height, shown->height)};
  }
  const Rect whole{0, 0, area.width, area.height};
  const Rect box = four_by_three_inside(area.width, area.height);
  const Image image{image_width_, image_height_, image_pixels_};
  if (redraw_whole_) scaler_.forget();
  redraw_whole_ = false;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const std::optional<PixelPacking> packing = packing_of(*surface->format);
  Rect written = whole;
  if (image_pixels_.empty()) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  } else if (packing) {
    written = scaler_.draw(image, *packing, static_cast<std::uint8_t*>(surface->pixels),
                           surface->pitch, whole, box);
  } else {
    const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
    if (unpacked_.capacity() > 2 * count) unpacked_ = {};  // a smaller window: let it go
    unpacked_.resize(count);
    const int pitch = area.width * static_cast<int>(sizeof(std::uint32_t));
    written = scaler_.draw(image, kArgbPacking, reinterpret_cast<std::uint8_t*>(unpacked_.data()),
                           pitch, whole, box);
    if (written.height > 0) {
      SDL_ConvertPixels(
          written.width, written.height, SDL_PIXELFORMAT_ARGB8888,
          unpacked_.data() + std::size_t(written.y) * std::size_t(area.width), pitch,
          surface->format->format,
          static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(written.y) * surface->pitch,
          surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (written.height == 0) return;
  const SDL_Rect rect{written.x, written.y, written.width, written.height};
  SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void PageWindow::upload() {
  if (image_width_ <= 0 || image_height_ <= 0) return;
  if (source_ == nullptr) {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                image_width_, image_height_);
    if (source_ == nullptr) return;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  }
  image_argb_.resize(image_pixels_.size());
  std::transform(image_pixels_.begin(), image_pixels_.end(), image_argb_.begin(),
                 [](std::uint8_t colour) { return kArgbPalette[colour & 0x0F]; });
  SDL_UpdateTexture(source_, nullptr, image_argb_.data(),
                    image_width_ * static_cast<int>(sizeof(std::uint32_t)));
}

// Pixels stay crisp and evenly sized at any window size: the image is first enlarged by whole
// numbers with nearest-neighbour sampling, then scaled once, linearly, to the 4:3 rectangle, so
// only the edges between pixels are blended.
void PageWindow::draw_on_gpu() {
  Size output;
  SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
  if (!worth_drawing(output)) return;
  upload();
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (source_ != nullptr) {
    const Rect box = four_by_three_inside(output.width, output.height);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    const Size wanted = prescaled_size({image_width_, image_height_}, box, largest_texture_);
    if (render_targets_ && wanted != prescaled_size_) {
      // The old one goes first: a window that shrinks gives its memory back to the driver.
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     wanted.width, wanted.height);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaled_size_ = wanted;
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

void PageWindow::set_title(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void PageWindow::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  invalidate();
}

void PageWindow::targets_lost() {
  prescaled_size_ = {};  // its pixels are gone; made again at the next redraw
  needs_redraw_ = true;
}

void PageWindow::device_lost() {
  drop_textures();
  needs_redraw_ = true;
}

}  // namespace kerbwise
