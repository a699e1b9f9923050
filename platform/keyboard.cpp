/*
 * Reads single keys and whole lines as coroutines that suspend in the event loop until a key is
 * buffered. Both public calls make their step boundary first and only then mark a service as
 * running, because a boundary does nothing while one runs.
 */
#include "platform/keyboard.h"

#include <optional>

#include "platform/line_editor.h"
#include "platform/typed_line_view.h"

namespace kerbwise {

Task<KeyText> Keyboard::read_key(KeyWait wait) {
  events_.step_boundary();
  EventLoop::RunningService running(events_);
  if (wait == KeyWait::until_pressed) {
    // A pending F2 also ends the wait, with empty text if no key is buffered: its handler can run
    // only at a boundary after this service has ended.
    while (events_.keys_waiting() == 0 && !events_.f2_pending()) {
      co_await events_.wait_for_input(std::nullopt);
    }
  }
  co_return events_.take_key().value_or(KeyText{});
}

Task<std::string> Keyboard::read_line(std::string_view prompt) {
  events_.step_boundary();
  EventLoop::RunningService running(events_);
  for (;;) {
    screen_.print_text(std::string(prompt) + "? ", LineEnding::stay);
    const std::string line = co_await edit_line();
    if (std::optional<std::string> item = take_item(line)) {
      screen_.new_line();
      co_return *item;
    }
    // A refused line stays on the screen, and the prompt is printed again below the message.
    screen_.new_line();
    screen_.print_text("Redo from start", LineEnding::new_line);
  }
}

Task<std::string> Keyboard::edit_line() {
  LineEditor editor;
  TypedLineView view(screen_);
  view.show(editor, true);
  for (;;) {
    while (events_.keys_waiting() == 0) co_await events_.wait_for_input(std::nullopt);
    switch (editor.press(*events_.take_key())) {
      case LineEditor::Outcome::refused:
        events_.refuse_key();
        break;
      case LineEditor::Outcome::ignored:
        break;
      case LineEditor::Outcome::edited:
        view.show(editor, true);
        break;
      case LineEditor::Outcome::entered:
        view.show(editor, false);
        view.finish(editor);
        co_return editor.text();
    }
  }
}

}  // namespace kerbwise
