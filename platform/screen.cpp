/*
 * Keeps two graphics pages and a text screen as colour numbers, each with a buffer of the
 * character codes printed on it. Public printing calls report a step, then pass through
 * print_item() and put_char() to put_char_at(), which updates pixels and codes together;
 * new_line() scrolls at the last printing row. Drawing on a hidden page leaves visible_changed_
 * alone, and present_if_changed() hands the host an image only when that flag is set.
 */
#include "platform/screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "drawing/font.h"

namespace kerbwise {

namespace {

constexpr int kTextScreenHeight = kTextRows * kCellSize;
constexpr std::uint8_t kBlank = ' ';

std::vector<std::uint8_t> blank_text(int columns) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(kTextRows * columns), kBlank);
}

// Cells count from 1 and pixels from 0: column 3 starts at pixel 16. Black pixels are written too,
// so a glyph replaces whatever the cell held.
void draw_glyph(std::span<std::uint8_t> pixels, int stride, TextCursor cell, unsigned char code) {
  const Glyph& glyph = glyph_for(code);
  const int left = (cell.column - 1) * kCellSize;
  const int top = (cell.row - 1) * kCellSize;
  for (int dy = 0; dy < kCellSize; ++dy) {
    for (int dx = 0; dx < kCellSize; ++dx) {
      // Bit 7 of a glyph row is its leftmost pixel.
      const bool lit = (glyph[dy] >> (7 - dx)) & 1;
      pixels[(top + dy) * stride + left + dx] = lit ? colour::white : colour::black;
    }
  }
}

// Up to 7 significant digits; whole numbers that need more go to exponent form, as single
// precision numbers print them: the value as the nearest double holds it, rounded to 7
// significant digits (a tie to the even digit), the mantissa's trailing zeros dropped, and the
// exponent signed with at least two digits ("1.234568E+07", "1E+08").
std::string number_digits(unsigned long long magnitude) {
  std::string digits = std::to_string(magnitude);
  if (digits.size() <= 7) return digits;
  // A double keeps 53 bits: the rest rounds to the nearest, a tie to the even one. Every
  // magnitude a long long has is at most 2^63, so the rounded value still fits.
  const int bits = static_cast<int>(std::bit_width(magnitude));
  if (bits > 53) {
    const int dropped = bits - 53;
    const unsigned long long unit = 1ULL << dropped;
    const unsigned long long rest = magnitude & (unit - 1);
    unsigned long long kept = magnitude >> dropped;
    // 2^53 + 1 has 54 bits, so one is dropped: unit is 2 and rest is 1, a tie. The kept part is
    // even and stays, giving 9007199254740992.
    if (rest > unit / 2 || (rest == unit / 2 && (kept & 1) != 0)) ++kept;
    digits = std::to_string(kept << dropped);
  }
  int exponent = static_cast<int>(digits.size()) - 1;
  std::string mantissa = digits.substr(0, 7);
  const std::string_view rest = std::string_view(digits).substr(7);
  // At least eight digits are present here, so rest is not empty. A 5 counts as past half only if
  // a nonzero digit follows it.
  const bool past_half =
      rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string_view::npos);
  const bool half = rest[0] == '5' && !past_half;
  if (past_half || (half && (mantissa.back() - '0') % 2 != 0)) {
    int at = 6;
    while (at >= 0 && mantissa[at] == '9') mantissa[at--] = '0';
    // Every digit was a 9: 99999995 ties on an odd digit, the carry runs off the front, and the
    // result is 1E+08.
    if (at < 0) {
      mantissa = "1000000";
      ++exponent;
    } else {
      ++mantissa[at];
    }
  }
  // The first digit is never zero, so at least one digit remains.
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  std::string text = mantissa.substr(0, 1);
  if (mantissa.size() > 1) {
    text += '.';
    text.append(mantissa, 1);
  }
  text += exponent < 10 ? "E+0" : "E+";
  return text + std::to_string(exponent);
}

}  // namespace

Screen::Screen(Host& host, StepListener* steps)
    : host_(host),
      steps_(steps),
      text_screen_(kCellSize * 40 * kTextScreenHeight),
      page_text_{blank_text(kGraphicsColumns), blank_text(kGraphicsColumns)},
      screen_text_(blank_text(40)) {
  paint_on(drawing_page());
}

// Without a listener the screen works the same and reports nothing.
void Screen::step() const {
  if (steps_ != nullptr) steps_->step_boundary();
}

void Screen::set_graphics_mode() {
  step();
  // Only a change from text mode wipes the pages and the cursor. In graphics mode already, the
  // pictures stay and the call just goes back to page 0 for drawing and showing.
  if (mode_ != DisplayMode::graphics) {
    mode_ = DisplayMode::graphics;
    for (Page& page : pages_) page.fill(colour::black);
    for (auto& text : page_text_) std::fill(text.begin(), text.end(), kBlank);
    cursor_ = {};
    return_home();
  }
  active_ = 0;
  visible_ = 0;
  paint_on(drawing_page());
  visible_changed_ = true;
}

void Screen::set_pages(int active, int visible) {
  step();
  // Page numbers out of range go to the nearest page, so 5 selects page 1.
  active_ = std::clamp(active, 0, 1);
  paint_on(drawing_page());
  const int shown = std::clamp(visible, 0, 1);
  if (shown != visible_) {
    visible_ = shown;
    visible_changed_ = true;
  }
}

void Screen::hide_key_legend() {
  // Nothing on the display changes, but the call still counts as a step.
  step();
}

void Screen::clear_screen() {
  step();
  if (mode_ == DisplayMode::graphics) {
    drawing_page().fill(colour::black);
    return_home();
  } else {
    std::fill(text_screen_.begin(), text_screen_.end(), colour::black);
  }
  std::fill(drawing_text().begin(), drawing_text().end(), kBlank);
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
  // Negated as unsigned, because the lowest long long has no positive counterpart in its own type.
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  // A number takes a sign position in front, blank when not negative, and a blank behind: 5 prints
  // as " 5 ".
  std::string text(1, value < 0 ? '-' : ' ');
  text += number_digits(magnitude);
  text += ' ';
  print_item(text);
}

void Screen::tab_to(int column) {
  step();
  const int target = std::clamp(column, 1, columns());
  // A cursor already past the target goes on to the next line. The way to the target is printed as
  // blanks, which erase what stood there.
  if (cursor_.column > target) new_line();
  while (cursor_.column < target) put_char(' ');
}

void Screen::locate(int row, int column) {
  step();
  cursor_ = {std::clamp(row, 1, kTextRows), std::clamp(column, 1, columns())};
}

void Screen::set_text_mode() {
  step();
  // A repeated call keeps the text, the cursor and the chosen width.
  if (mode_ == DisplayMode::text) return;
  mode_ = DisplayMode::text;
  text_columns_ = kGraphicsColumns;
  text_screen_.assign(kCellSize * text_columns_ * kTextScreenHeight, colour::black);
  screen_text_ = blank_text(text_columns_);
  cursor_ = {};
  visible_changed_ = true;
}

void Screen::set_text_width(int columns) {
  step();
  if (mode_ != DisplayMode::text) return;
  // Any width other than 80 gives 40 columns. The buffers are made anew because their size and row
  // stride depend on the width, so the text is lost even if the width stays the same.
  text_columns_ = columns == 80 ? 80 : 40;
  text_screen_.assign(kCellSize * text_columns_ * kTextScreenHeight, colour::black);
  screen_text_ = blank_text(text_columns_);
  cursor_ = {};
  visible_changed_ = true;
}

bool Screen::drawing_on_visible() const {
  return mode_ == DisplayMode::text || active_ == visible_;
}

void Screen::touched_visible() {
  if (drawing_on_visible()) visible_changed_ = true;
}

void Screen::print_item(std::string_view text) {
  const int length = static_cast<int>(text.size());
  // An item that does not fit in the rest of the row starts on the next one: at column 35 of 40
  // there are 6 cells left, so 7 characters move down. At column 1 nothing is gained by moving,
  // and a longer item wraps in put_char().
  if (cursor_.column > 1 && length > columns() + 1 - cursor_.column) new_line();
  for (const char c : text) put_char(static_cast<unsigned char>(c));
}

void Screen::put_char(unsigned char code) {
  // The wrap waits for the next character. After column 40 of 40 the cursor rests at 41, so a full
  // row followed by a line ending moves down one row, not two.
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
  // Row 2, column 3 of a 40-column screen is index 42.
  drawing_text()[(cell.row - 1) * columns() + cell.column - 1] = code;
  touched_visible();
}

// Changes pixels only; the cell keeps its character code, and printing the cell again removes the
// cursor.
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
  // From the last printing row on, the text moves up and the cursor keeps its row.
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
  // The ranges overlap, which std::copy allows here because the destination begins before the
  // source. Rows below kLastPrintRow do not move.
  std::copy(pixels.begin() + row_bytes, pixels.begin() + kLastPrintRow * row_bytes, pixels.begin());
  std::fill(pixels.begin() + (kLastPrintRow - 1) * row_bytes,
            pixels.begin() + kLastPrintRow * row_bytes, colour::black);
  std::vector<std::uint8_t>& text = drawing_text();
  const int row_codes = columns();
  std::copy(text.begin() + row_codes, text.begin() + kLastPrintRow * row_codes, text.begin());
  std::fill(text.begin() + (kLastPrintRow - 1) * row_codes,
            text.begin() + kLastPrintRow * row_codes, kBlank);
  touched_visible();
}

// The image refers to the screen's own buffers, so later drawing changes what it shows, and a
// change of text width or mode can invalidate it.
Image Screen::visible_image() const {
  if (mode_ == DisplayMode::graphics) {
    return {kPageWidth, kPageHeight, pages_[visible_], kGraphicsColumns, page_text_[visible_]};
  }
  return {kCellSize * text_columns_, kTextScreenHeight, text_screen_, text_columns_, screen_text_};
}

void Screen::present_if_changed() {
  if (!visible_changed_) return;
  visible_changed_ = false;
  host_.present(visible_image());
}

}  // namespace kerbwise
