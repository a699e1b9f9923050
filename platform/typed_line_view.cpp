/*
 * Shows a line editor's text on the screen, one cell per character from a start fixed at
 * construction. Each show scrolls if needed, moves that start up to match, then redraws the whole
 * line; finish relies on the start it leaves.
 */
#include "platform/typed_line_view.h"

#include <algorithm>

namespace kerbwise {

TypedLineView::TypedLineView(Screen& screen)
    : screen_(screen), columns_(screen.text_columns()), start_(screen.cursor()) {
  if (start_.column > columns_) start_ = {start_.row + 1, 1};
}

TextCursor TypedLineView::cell_of(int index) const {
  // Counts from column 1 of the start row: with 40 columns and a start at column 38, index 3 gives
  // offset 40, so column 1 one row down.
  const int offset = start_.column - 1 + index;
  return {start_.row + offset / columns_, offset % columns_ + 1};
}

void TypedLineView::show(const LineEditor& editor, bool with_cursor) {
  const int length = static_cast<int>(editor.text().size());
  // Keep the whole line and its cursor on rows 1 to 24, scrolling as it grows.
  while (start_.row > 1 && cell_of(std::max(length, editor.cursor())).row > kLastPrintRow) {
    screen_.scroll_text_up();
    --start_.row;
  }
  for (int i = 0; i < std::max(length, shown_length_); ++i) {
    const unsigned char code = i < length ? static_cast<unsigned char>(editor.text()[i]) : ' ';
    screen_.put_char_at(cell_of(i), code);
  }
  if (editor.cursor() >= length) screen_.put_char_at(cell_of(editor.cursor()), ' ');
  if (with_cursor) screen_.draw_edit_cursor(cell_of(editor.cursor()));
  // Counts the cursor's cell too, so the next call redraws it: "Zoe" with the cursor at 3 stores
  // 4.
  shown_length_ = std::max(length, editor.cursor() + 1);
}

void TypedLineView::finish(const LineEditor& editor) {
  const int length = static_cast<int>(editor.text().size());
  if (length == 0) {
    screen_.set_cursor(start_);
  } else {
    const TextCursor last = cell_of(length - 1);
    screen_.set_cursor({last.row, last.column + 1});
  }
}

}  // namespace kerbwise
