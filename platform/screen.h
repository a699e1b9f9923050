#pragma once

// Screen services: the display's modes, two 320×200 pages of colour numbers painted through
// the painter, a 40×25 text layer drawn into them, the text screen left at exit, and handing
// what is visible to the host.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drawing/page.h"
#include "drawing/painter.h"
#include "platform/host.h"
#include "platform/step_listener.h"

namespace kerbwise {

inline constexpr int kCellSize = 8;
inline constexpr int kTextRows = 25;
inline constexpr int kGraphicsColumns = 40;
// Printing uses rows 1 to 24; a new line from row 24 scrolls them.
inline constexpr int kLastPrintRow = 24;

// A text cell, counted from 1. Column one past the last means the row is full: the next
// character wraps to the next row first.
struct TextCursor {
  int row = 1;
  int column = 1;
  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

enum class LineEnding { new_line, stay };
enum class DisplayMode { graphics, text };

// The screen is the painter of its active page: each drawing step of a picture is one screen
// operation, with the step boundary before it.
class Screen final : public Painter {
 public:
  // The screen starts in text mode, 40 columns, as a display does before the program sets
  // its mode. `host` receives every presented frame; `steps`, when given, hears of the step
  // boundary before every operation below and every drawing step (the program's event loop).
  explicit Screen(Host& host, StepListener* steps = nullptr);

  // From now on the step boundaries go to `steps`, or to no one.
  void report_steps_to(StepListener* steps) { steps_ = steps; }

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
  // What the display shows now, whether presented yet or not.
  Image visible_image() const;
  // The text screen of text mode: 8 × columns wide, 200 high.
  std::span<const std::uint8_t> text_screen() const { return text_screen_; }

 private:
  void before_step() override { step(); }
  void after_drawing() override { touched_visible(); }
  void step() const;
  Page& drawing_page() { return pages_[active_]; }
  // The codes printed on the page being drawn on, or on the text screen.
  std::vector<std::uint8_t>& drawing_text() {
    return mode_ == DisplayMode::graphics ? page_text_[active_] : screen_text_;
  }
  bool drawing_on_visible() const;
  void touched_visible();
  void print_item(std::string_view text);
  void put_char(unsigned char code);
  int columns() const { return mode_ == DisplayMode::graphics ? kGraphicsColumns : text_columns_; }

  Host& host_;
  StepListener* steps_ = nullptr;
  DisplayMode mode_ = DisplayMode::text;
  int text_columns_ = 40;
  std::array<Page, 2> pages_{};
  std::vector<std::uint8_t> text_screen_;
  // What was printed on each page and on the text screen: 25 rows of its columns of codes.
  std::array<std::vector<std::uint8_t>, 2> page_text_;
  std::vector<std::uint8_t> screen_text_;
  int active_ = 0;
  int visible_ = 0;
  TextCursor cursor_;
  bool visible_changed_ = true;
};

}  // namespace kerbwise
