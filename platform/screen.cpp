#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>

#include "platform/font.h"

namespace kerbwise {

namespace {

constexpr Point kHomePoint{160, 100};
constexpr int kTextScreenHeight = kTextRows * kCellSize;

// Vertical offsets of circles are scaled for pixels 1.2 times taller than wide.
constexpr int aspect_scaled(int v) {
  return (213 * v + 128) / 256;
}

// The program's angles are 0, 1.57 and 3.14; they stand for the exact right, top and left.
double snapped_angle(double angle) {
  constexpr double quarter = std::numbers::pi / 2;
  const double quarters = std::round(angle / quarter);
  return std::abs(angle - quarters * quarter) < 0.005 ? quarters * quarter : angle;
}

void draw_glyph(std::span<std::uint8_t> pixels, int stride, TextCursor cell, unsigned char code) {
  const Glyph& glyph = glyph_for(code);
  const int left = (cell.column - 1) * kCellSize;
  const int top = (cell.row - 1) * kCellSize;
  for (int dy = 0; dy < kCellSize; ++dy) {
    for (int dx = 0; dx < kCellSize; ++dx) {
      const bool lit = (glyph[dy] >> (7 - dx)) & 1;
      pixels[(top + dy) * stride + left + dx] = lit ? colour::white : colour::black;
    }
  }
}

// Up to 7 significant digits; whole numbers that need more go to exponent form, as single
// precision numbers print.
std::string number_digits(unsigned long long magnitude) {
  std::string digits = std::to_string(magnitude);
  if (digits.size() <= 7) return digits;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6E", static_cast<double>(magnitude));
  std::string text = buffer;
  // Trailing zeros of the mantissa are not printed.
  const auto e = text.find('E');
  auto last = text.find_last_not_of('0', e - 1);
  if (text[last] == '.') --last;
  return text.substr(0, last + 1) + text.substr(e);
}

}  // namespace

Screen::Screen(Host& host) : host_(host), text_screen_(kCellSize * 40 * kTextScreenHeight) {}

void Screen::step() const {
  if (step_hook_) step_hook_();
}

void Screen::set_graphics_mode() {
  step();
  if (mode_ != DisplayMode::graphics) {
    mode_ = DisplayMode::graphics;
    for (Page& page : pages_) page.fill(colour::black);
    cursor_ = {};
    current_point_ = kHomePoint;
  }
  active_ = 0;
  visible_ = 0;
  visible_changed_ = true;
}

void Screen::set_pages(int active, int visible) {
  step();
  active_ = std::clamp(active, 0, 1);
  const int shown = std::clamp(visible, 0, 1);
  if (shown != visible_) {
    visible_ = shown;
    visible_changed_ = true;
  }
}

void Screen::hide_key_legend() {
  step();
}

void Screen::clear_screen() {
  step();
  if (mode_ == DisplayMode::graphics) {
    drawing_page().fill(colour::black);
    current_point_ = kHomePoint;
  } else {
    std::fill(text_screen_.begin(), text_screen_.end(), colour::black);
  }
  cursor_ = {};
  touched_visible();
}

void Screen::print_text(std::string_view text, LineEnding ending) {
  step();
  print_item(text);
  if (ending == LineEnding::new_line) new_line();
}

void Screen::print_number(long long value) {
  step();
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  std::string text(1, value < 0 ? '-' : ' ');
  text += number_digits(magnitude);
  text += ' ';
  print_item(text);
}

void Screen::tab_to(int column) {
  step();
  const int target = std::clamp(column, 1, columns());
  if (cursor_.column > target) new_line();
  while (cursor_.column < target) put_char(' ');
}

void Screen::locate(int row, int column) {
  step();
  cursor_ = {std::clamp(row, 1, kTextRows), std::clamp(column, 1, columns())};
}

void Screen::set_text_mode() {
  step();
  if (mode_ == DisplayMode::text) return;
  mode_ = DisplayMode::text;
  text_columns_ = kGraphicsColumns;
  text_screen_.assign(kCellSize * text_columns_ * kTextScreenHeight, colour::black);
  cursor_ = {};
  visible_changed_ = true;
}

void Screen::set_text_width(int columns) {
  step();
  if (mode_ != DisplayMode::text) return;
  text_columns_ = columns == 80 ? 80 : 40;
  text_screen_.assign(kCellSize * text_columns_ * kTextScreenHeight, colour::black);
  cursor_ = {};
  visible_changed_ = true;
}

bool Screen::drawing_on_visible() const {
  return mode_ == DisplayMode::text || active_ == visible_;
}

void Screen::touched_visible() {
  if (drawing_on_visible()) visible_changed_ = true;
}

void Screen::set_pixel(int x, int y, int colour) {
  if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight) return;
  drawing_page()[y * kPageWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

void Screen::plot_line(int x1, int y1, int x2, int y2, int colour) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const int y_step = y2 < y1 ? -1 : 1;
  const bool x_major = dx > dy;
  const long long major = x_major ? dx : dy;
  const long long minor = x_major ? dy : dx;
  for (long long j = 0; j <= major; ++j) {
    // floor(j × minor / major + 3/4), in whole numbers.
    const long long across = major == 0 ? 0 : (4 * j * minor + 3 * major) / (4 * major);
    if (x_major) {
      set_pixel(static_cast<int>(x1 + j), static_cast<int>(y1 + y_step * across), colour);
    } else {
      set_pixel(static_cast<int>(x1 + across), static_cast<int>(y1 + y_step * j), colour);
    }
  }
}

void Screen::line(int x1, int y1, int x2, int y2, int colour) {
  step();
  plot_line(x1, y1, x2, y2, colour);
  current_point_ = {x2, y2};
  touched_visible();
}

void Screen::line_to(int x, int y, int colour) {
  step();
  plot_line(current_point_.x, current_point_.y, x, y, colour);
  current_point_ = {x, y};
  touched_visible();
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
  step();
  plot_line(x1, y1, x2, y1, colour);
  plot_line(x2, y1, x2, y2, colour);
  plot_line(x2, y2, x1, y2, colour);
  plot_line(x1, y2, x1, y1, colour);
  current_point_ = {x2, y2};
  touched_visible();
}

void Screen::filled_box(int x1, int y1, int x2, int y2, int colour) {
  step();
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kPageWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kPageHeight - 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) set_pixel(x, y, colour);
  }
  current_point_ = {x2, y2};
  touched_visible();
}

namespace {

// The midpoint circle: calls plot(dx, dy, ux, uy) for each of the eight points of every step,
// with (dx, dy) the offset on the page and (ux, uy) the unscaled circle point, y upwards.
template <typename Plot>
void midpoint_circle(int radius, Plot plot) {
  int a = 0;
  int b = std::max(radius, 0);
  int e = 1 - b;
  for (;;) {
    for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, a}}) {
      const int sv = aspect_scaled(v);
      plot(u, -sv, u, v);
      plot(-u, -sv, -u, v);
      plot(u, sv, u, -v);
      plot(-u, sv, -u, -v);
    }
    if (a >= b) break;
    if (e >= 0) {
      e += 2 * (a - b) + 5;
      --b;
    } else {
      e += 2 * a + 3;
    }
    ++a;
  }
}

}  // namespace

void Screen::circle(int x, int y, int radius, int colour) {
  step();
  midpoint_circle(radius, [&](int dx, int dy, int, int) { set_pixel(x + dx, y + dy, colour); });
  current_point_ = {x, y};
  touched_visible();
}

void Screen::arc(int x, int y, int radius, int colour, double from, double to) {
  step();
  const double start = snapped_angle(from);
  const double stop = snapped_angle(to);
  midpoint_circle(radius, [&](int dx, int dy, int ux, int uy) {
    double angle = std::atan2(static_cast<double>(uy), static_cast<double>(ux));
    if (angle < 0) angle += 2 * std::numbers::pi;
    const bool inside =
        start <= stop ? angle >= start && angle <= stop : angle >= start || angle <= stop;
    if (inside) set_pixel(x + dx, y + dy, colour);
  });
  current_point_ = {x, y};
  touched_visible();
}

void Screen::fill(int x, int y, int colour, int border) {
  step();
  current_point_ = {x, y};
  Page& page = drawing_page();
  const auto border_at = [&](int px, int py) { return page[py * kPageWidth + px] == border; };
  if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight || border_at(x, y)) return;

  // Scanline flood fill over an explicit stack; `seen` keeps it finite when the fill colour
  // differs from the border colour.
  std::vector<std::uint8_t>& seen = fill_seen_;
  seen.assign(page.size(), 0);
  std::vector<Point>& pending = fill_pending_;
  pending.assign(1, {x, y});
  while (!pending.empty()) {
    const Point seed = pending.back();
    pending.pop_back();
    if (seen[seed.y * kPageWidth + seed.x] || border_at(seed.x, seed.y)) continue;
    int left = seed.x;
    while (left > 0 && !border_at(left - 1, seed.y) && !seen[seed.y * kPageWidth + left - 1]) {
      --left;
    }
    int right = seed.x;
    while (right < kPageWidth - 1 && !border_at(right + 1, seed.y) &&
           !seen[seed.y * kPageWidth + right + 1]) {
      ++right;
    }
    for (int px = left; px <= right; ++px) {
      seen[seed.y * kPageWidth + px] = 1;
      page[seed.y * kPageWidth + px] = static_cast<std::uint8_t>(colour & 15);
    }
    for (const int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= kPageHeight) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool open = !border_at(px, ny) && !seen[ny * kPageWidth + px];
        if (open && !in_run) pending.push_back({px, ny});
        in_run = open;
      }
    }
  }
  touched_visible();
}

void Screen::print_item(std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (cursor_.column > 1 && length > columns() + 1 - cursor_.column) new_line();
  for (const char c : text) put_char(static_cast<unsigned char>(c));
}

void Screen::put_char(unsigned char code) {
  if (cursor_.column > columns()) new_line();
  put_char_at(cursor_, code);
  ++cursor_.column;
}

void Screen::put_char_at(TextCursor cell, unsigned char code) {
  if (cell.row < 1 || cell.row > kTextRows || cell.column < 1 || cell.column > columns()) return;
  if (mode_ == DisplayMode::graphics) {
    draw_glyph(drawing_page(), kPageWidth, cell, code);
  } else {
    draw_glyph(text_screen_, kCellSize * text_columns_, cell, code);
  }
  touched_visible();
}

void Screen::draw_edit_cursor(TextCursor cell) {
  if (cell.row < 1 || cell.row > kTextRows || cell.column < 1 || cell.column > columns()) return;
  const int stride = mode_ == DisplayMode::graphics ? kPageWidth : kCellSize * text_columns_;
  std::span<std::uint8_t> pixels = mode_ == DisplayMode::graphics
                                       ? std::span<std::uint8_t>(drawing_page())
                                       : std::span<std::uint8_t>(text_screen_);
  // The bottom two rows, and not the right column that keeps neighbouring characters apart.
  for (int y = cell.row * kCellSize - 2; y < cell.row * kCellSize; ++y) {
    for (int dx = 0; dx < kCellSize - 1; ++dx) {
      pixels[y * stride + (cell.column - 1) * kCellSize + dx] = colour::white;
    }
  }
  touched_visible();
}

void Screen::new_line() {
  cursor_.column = 1;
  if (cursor_.row >= kLastPrintRow) {
    scroll_text_up();
  } else {
    ++cursor_.row;
  }
}

void Screen::scroll_text_up() {
  const int stride = mode_ == DisplayMode::graphics ? kPageWidth : kCellSize * text_columns_;
  std::span<std::uint8_t> pixels = mode_ == DisplayMode::graphics
                                       ? std::span<std::uint8_t>(drawing_page())
                                       : std::span<std::uint8_t>(text_screen_);
  const int row_bytes = stride * kCellSize;
  std::copy(pixels.begin() + row_bytes, pixels.begin() + kLastPrintRow * row_bytes, pixels.begin());
  std::fill(pixels.begin() + (kLastPrintRow - 1) * row_bytes,
            pixels.begin() + kLastPrintRow * row_bytes, colour::black);
  touched_visible();
}

Image Screen::visible_image() const {
  if (mode_ == DisplayMode::graphics) {
    return {kPageWidth, kPageHeight, pages_[visible_]};
  }
  return {kCellSize * text_columns_, kTextScreenHeight, text_screen_};
}

void Screen::present_if_changed() {
  if (!visible_changed_) return;
  visible_changed_ = false;
  host_.present(visible_image());
}

}  // namespace kerbwise
