#pragma once

// The name line being typed, as the screen shows it: the text from where the prompt left the
// cursor, wrapped at the right edge, scrolled up to stay on the print rows, with the edit
// cursor under the character it stands on.

#include "platform/line_editor.h"
#include "platform/screen.h"

namespace kerbwise {

class TypedLineView {
 public:
  // The line starts at the text cursor, or on the next row when the cursor is past the edge.
  explicit TypedLineView(Screen& screen);

  // Draws the editor's line over what was shown before, blanking what it no longer covers.
  void show(const LineEditor& editor, bool with_cursor);
  // Leaves the text cursor after the last character of the line, where printing goes on.
  void finish(const LineEditor& editor);

 private:
  // The cell of character `index`, wrapping after the last column.
  TextCursor cell_of(int index) const;

  Screen& screen_;
  int columns_;
  TextCursor start_;
  int shown_length_ = 0;
};

}  // namespace kerbwise
