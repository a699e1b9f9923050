/*
 * Applies key texts to one line and its cursor, then extracts the typed item from the finished
 * line. Typed characters pass through write, which enforces the length limit, and cursor movement
 * passes through move_to, which also ends insert mode. The outcome tells the caller whether to
 * redraw, beep or finish.
 */
#include "platform/line_editor.h"

#include <algorithm>

#include "platform/key_text.h"

namespace kerbwise {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

LineEditor::Outcome LineEditor::press(std::string_view key_text) {
  if (const auto scan_code = scan_code_of(key_text)) {
    switch (*scan_code) {
      case scan::insert:
        insert_mode_ = !insert_mode_;
        return Outcome::edited;
      case scan::del:
        // The cursor may stand just past the last character, where there is nothing to delete.
        if (cursor_ < static_cast<int>(text_.size())) text_.erase(cursor_, 1);
        return Outcome::edited;
      case scan::left:
        return move_to(cursor_ - 1);
      case scan::right:
        return move_to(cursor_ + 1);
      case scan::home:
        return move_to(0);
      case scan::end:
        return move_to(static_cast<int>(text_.size()));
      // The position stays, but going through move_to still ends insert mode.
      case scan::up:
      case scan::down:
        return move_to(cursor_);
      // Skips blanks, then the word before them: in "ab cd", position 3 goes to 2 and then to 0.
      case scan::ctrl_left: {
        int position = cursor_;
        while (position > 0 && is_blank(text_[position - 1])) --position;
        while (position > 0 && !is_blank(text_[position - 1])) --position;
        return move_to(position);
      }
      case scan::ctrl_right: {
        const int length = static_cast<int>(text_.size());
        int position = cursor_;
        while (position < length && !is_blank(text_[position])) ++position;
        while (position < length && is_blank(text_[position])) ++position;
        return move_to(position);
      }
      case scan::ctrl_end:
        text_.erase(cursor_);
        return Outcome::edited;
      default:
        return Outcome::ignored;
    }
  }
  if (key_text.size() != 1) return Outcome::ignored;
  const auto code = static_cast<unsigned char>(key_text[0]);
  switch (code) {
    case key::enter:
      return Outcome::entered;
    case key::esc:
      text_.clear();
      cursor_ = 0;
      return Outcome::edited;
    case key::backspace:
      if (cursor_ == 0) return Outcome::edited;
      text_.erase(--cursor_, 1);
      return Outcome::edited;
    case key::tab: {
      // From position 3 the next stop is 8, so five blanks are written; from 8 it is 16.
      const int next_stop = (cursor_ / 8 + 1) * 8;
      return write(std::string(next_stop - cursor_, ' '));
    }
    default:
      if (code < 32 || code == 127) return Outcome::ignored;
      return write(key_text);
  }
}

LineEditor::Outcome LineEditor::write(std::string_view characters) {
  const int count = static_cast<int>(characters.size());
  const int length = static_cast<int>(text_.size());
  // Overwriting lengthens the line only past its end: with length 10, cursor 8 and 5 characters,
  // it gives 13, inserting 15. The check precedes any change, so a refused key leaves the line
  // intact.
  const int new_length = insert_mode_ ? length + count : std::max(length, cursor_ + count);
  if (new_length > kMaxLength) return Outcome::refused;
  if (insert_mode_) {
    text_.insert(cursor_, characters);
  } else {
    // The count is capped at what is left of the line; at its end that is 0, which appends.
    text_.replace(cursor_, std::min(count, length - cursor_), characters);
  }
  cursor_ += count;
  return Outcome::edited;
}

LineEditor::Outcome LineEditor::move_to(int position) {
  insert_mode_ = false;
  cursor_ = std::clamp(position, 0, static_cast<int>(text_.size()));
  return Outcome::edited;
}

std::optional<std::string> take_item(std::string_view line) {
  std::size_t position = 0;
  while (position < line.size() && is_blank(line[position])) ++position;
  std::string item;
  if (position < line.size() && line[position] == '"') {
    const std::size_t close = line.find('"', position + 1);
    // Without a closing quote the rest is the item, commas and trailing blanks included.
    if (close == std::string_view::npos) return std::string(line.substr(position + 1));
    item = line.substr(position + 1, close - position - 1);
    position = close + 1;
  } else {
    const std::size_t comma = std::min(line.find(',', position), line.size());
    item = line.substr(position, comma - position);
    // For an all-blank item the search returns npos, and npos + 1 wraps to 0, which erases
    // everything.
    item.erase(item.find_last_not_of(' ') + 1);
    position = comma;
  }
  while (position < line.size() && is_blank(line[position])) ++position;
  // Even a lone trailing comma counts as more input, so `a,` is refused.
  if (position < line.size()) return std::nullopt;
  return item;
}

}  // namespace kerbwise
