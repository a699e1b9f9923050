#pragma once

// Screen services: two 320×200 pages of colour numbers, a 40×25 text layer drawn into them,
// the raster operations the sign pictures are made of, and the text screen left at exit.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace kerbwise {

inline constexpr int kPageWidth = 320;
inline constexpr int kPageHeight = 200;
inline constexpr int kCellSize = 8;
inline constexpr int kTextRows = 25;
inline constexpr int kGraphicsColumns = 40;
// Printing uses rows 1 to 24; a new line from row 24 scrolls them.
inline constexpr int kLastPrintRow = 24;

using Page = std::array<std::uint8_t, kPageWidth * kPageHeight>;

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard 16-colour palette, never changed. The window and the PNG export both show
// colour numbers through this one table.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

namespace colour {
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t blue = 1;
inline constexpr std::uint8_t green = 2;
inline constexpr std::uint8_t red = 4;
inline constexpr std::uint8_t brown = 6;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;
}  // namespace colour

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A text cell, counted from 1. Column one past the last means the row is full: the next
// character wraps to the next row first.
struct TextCursor {
  int row = 1;
  int column = 1;
  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

enum class LineEnding { new_line, stay };
enum class DisplayMode { graphics, text };

class Screen {
 public:
  // The screen starts in text mode, 40 columns, as a display does before the program sets
  // its mode. `host` receives every presented frame.
  explicit Screen(Host& host);

  // Runs before every operation below: the program's step boundary.
  void set_step_hook(std::function<void()> hook) { step_hook_ = std::move(hook); }

  // Graphics mode with pages 0 and 0, cursor at row 1 column 1, current point (160,100).
  // If already in graphics mode only the pages are set.
  void set_graphics_mode();
  // Chooses the active and the visible page (0 or 1). The visible one reaches the host when the
  // program next waits, like every other change of what is visible.
  void set_pages(int active, int visible);
  // There is never a function-key legend; kept as the step it is.
  void hide_key_legend();
  // Graphics: active page all colour 0, cursor home, current point (160,100). Text: all blank.
  void clear_screen();
  // Prints `text` as one item: if it does not fit the rest of the row, a new line comes first.
  void print_text(std::string_view text, LineEnding ending);
  // Prints `value` as one item in the number format: sign or blank, digits, blank.
  void print_number(long long value);
  // Blanks up to `column` (1 to 40), after a new line when the cursor is already beyond it.
  void tab_to(int column);
  void locate(int row, int column);
  void set_text_mode();
  // 40 or 80 columns of text mode.
  void set_text_width(int columns);

  // Raster operations, on the active page. Pixels off the page are not set.
  void line(int x1, int y1, int x2, int y2, int colour);
  void line_to(int x, int y, int colour);
  void box(int x1, int y1, int x2, int y2, int colour);
  void filled_box(int x1, int y1, int x2, int y2, int colour);
  void circle(int x, int y, int radius, int colour);
  // From angle `from` to `to` in radians, 0 rightwards, growing counter-clockwise on screen.
  void arc(int x, int y, int radius, int colour, double from, double to);
  void fill(int x, int y, int colour, int border);

  // Low-level text output for the line editor: no step boundary, no item rule.
  void put_char_at(TextCursor cell, unsigned char code);
  // Moves to column 1 of the next row, scrolling rows 1 to 24 up from row 24.
  void new_line();
  void set_cursor(TextCursor cell) { cursor_ = cell; }
  // Rows 1 to 24 move up one row; row 24 becomes blank.
  void scroll_text_up();
  // Underlines the cell with a bar two pixel rows high across the font's seven columns, as bold
  // as the letters: the cursor of the line being typed. Writing the cell's character again takes
  // the underline away.
  void draw_edit_cursor(TextCursor cell);

  // Hands the visible page or text screen to the host if it changed since last presented.
  // Called only where the program is about to wait or ends, so a page overwritten before the
  // next wait (the blank between two slides) never reaches the host.
  void present_if_changed();

  DisplayMode mode() const { return mode_; }
  int text_columns() const { return text_columns_; }
  int active_page() const { return active_; }
  int visible_page() const { return visible_; }
  const Page& page(int index) const { return pages_.at(index); }
  TextCursor cursor() const { return cursor_; }
  Point current_point() const { return current_point_; }
  // What the display shows now, whether presented yet or not.
  Image visible_image() const;
  // The text screen of text mode: 8 × columns wide, 200 high.
  std::span<const std::uint8_t> text_screen() const { return text_screen_; }

 private:
  void step() const;
  Page& drawing_page() { return pages_[active_]; }
  bool drawing_on_visible() const;
  void touched_visible();
  void set_pixel(int x, int y, int colour);
  void plot_line(int x1, int y1, int x2, int y2, int colour);
  void print_item(std::string_view text);
  void put_char(unsigned char code);
  int columns() const { return mode_ == DisplayMode::graphics ? kGraphicsColumns : text_columns_; }

  Host& host_;
  std::function<void()> step_hook_;
  DisplayMode mode_ = DisplayMode::text;
  int text_columns_ = 40;
  std::array<Page, 2> pages_{};
  std::vector<std::uint8_t> text_screen_;
  int active_ = 0;
  int visible_ = 0;
  TextCursor cursor_;
  Point current_point_{160, 100};
  bool visible_changed_ = true;
  // Working memory of fill, kept so that a fill allocates nothing once warmed up.
  std::vector<std::uint8_t> fill_seen_;
  std::vector<Point> fill_pending_;
};

}  // namespace kerbwise
