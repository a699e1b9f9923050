#pragma once

// The editing rules of the name prompt, apart from any screen: a line of at most 255
// characters, the editing keys, and taking one item from the finished line.

#include <optional>
#include <string>
#include <string_view>

namespace kerbwise {

class LineEditor {
 public:
  static constexpr int kMaxLength = 255;

  enum class Outcome {
    edited,   // the line or the cursor may have changed
    refused,  // the key would pass the length limit: beep, nothing changed
    ignored,  // a key the editor does not use
    entered,  // Enter: editing is over
  };

  Outcome press(std::string_view key_text);

  const std::string& text() const { return text_; }
  // Position of the cursor in the line, 0 to length.
  int cursor() const { return cursor_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  Outcome write(std::string_view characters);
  Outcome move_to(int position);

  std::string text_;
  int cursor_ = 0;
  bool insert_mode_ = false;
};

// The one item of a typed line, or nothing when more than one item was typed ("Redo from
// start"). A leading double quote makes the item run to the next double quote.
std::optional<std::string> take_item(std::string_view line);

}  // namespace kerbwise
