#include "platform/keyboard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>

#include "platform/line_editor.h"

namespace kerbwise {

bool TypeAheadBuffer::push(KeyText key) {
  if (count_ == kCapacity) return false;
  keys_[(first_ + count_) % kCapacity] = std::move(key);
  ++count_;
  return true;
}

std::optional<KeyText> TypeAheadBuffer::pop() {
  if (count_ == 0) return std::nullopt;
  KeyText key = std::move(keys_[first_]);
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return key;
}

namespace {

// Marks a service call as running, so that step boundaries inside it wait for its end.
class RunningService {
 public:
  explicit RunningService(int& depth) : depth_(depth) { ++depth_; }
  ~RunningService() { --depth_; }
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

 private:
  int& depth_;
};

// The cell of character `index` of a line that starts at `start`, wrapping after `columns`.
TextCursor cell_of(TextCursor start, int index, int columns) {
  const int offset = start.column - 1 + index;
  return {start.row + offset / columns, offset % columns + 1};
}

}  // namespace

Keyboard::Keyboard(Host& host, Screen& screen) : host_(host), screen_(screen) {}

bool Keyboard::take_input(std::optional<HostTime> deadline) {
  std::optional<InputEvent> event = host_.wait_for_input(deadline);
  if (!event) return false;
  route(std::move(*event));
  return true;
}

void Keyboard::route(InputEvent event) {
  if (event.kind == InputEvent::Kind::close) {
    if (close_handler_) close_handler_();
    std::terminate();  // a close handler leaves the program; nothing can resume here
  }
  if (event.key.empty()) return;
  if (f2_state_ != TrapState::off && is_f2(event.key)) {
    f2_state_ = TrapState::pending;
    return;
  }
  if (!buffer_.push(std::move(event.key))) host_.beep();
}

void Keyboard::step_boundary() {
  if (running_services_ > 0) return;
  while (take_input(host_.now())) {
  }
  if (f2_state_ == TrapState::pending) {
    f2_state_ = TrapState::armed;
    if (f2_handler_) f2_handler_();
  }
}

KeyText Keyboard::read_key(KeyWait wait) {
  step_boundary();
  RunningService running(running_services_);
  screen_.present_if_changed();
  if (wait == KeyWait::until_pressed) {
    while (buffer_.size() == 0 && !f2_pending()) take_input(std::nullopt);
  }
  return buffer_.pop().value_or(KeyText{});
}

void Keyboard::clear_key_traps() {
  step_boundary();
  f2_state_ = TrapState::off;
  f2_handler_ = nullptr;
}

void Keyboard::arm_f2_trap(std::function<void()> handler) {
  step_boundary();
  f2_handler_ = std::move(handler);
  f2_state_ = TrapState::armed;
}

void Keyboard::pause_until(HostTime deadline) {
  RunningService running(running_services_);
  screen_.present_if_changed();
  while (host_.now() < deadline) take_input(deadline);
}

std::string Keyboard::read_line(std::string_view prompt) {
  step_boundary();
  RunningService running(running_services_);
  for (;;) {
    screen_.print_text(std::string(prompt) + "? ", LineEnding::stay);
    const std::string line = edit_line();
    if (std::optional<std::string> item = take_item(line)) {
      screen_.new_line();
      return *item;
    }
    screen_.new_line();
    screen_.print_text("Redo from start", LineEnding::new_line);
  }
}

std::string Keyboard::edit_line() {
  const int columns = screen_.text_columns();
  TextCursor start = screen_.cursor();
  if (start.column > columns) start = {start.row + 1, 1};
  LineEditor editor;
  int shown_length = 0;

  const auto render = [&](bool with_cursor) {
    const int length = static_cast<int>(editor.text().size());
    // Keep the whole line and its cursor on rows 1 to 24, scrolling as it grows.
    while (start.row > 1 &&
           cell_of(start, std::max(length, editor.cursor()), columns).row > kLastPrintRow) {
      screen_.scroll_text_up();
      --start.row;
    }
    for (int i = 0; i < std::max(length, shown_length); ++i) {
      const unsigned char code = i < length ? static_cast<unsigned char>(editor.text()[i]) : ' ';
      screen_.put_char_at(cell_of(start, i, columns), code);
    }
    if (editor.cursor() >= length) {
      screen_.put_char_at(cell_of(start, editor.cursor(), columns), ' ');
    }
    if (with_cursor) screen_.draw_edit_cursor(cell_of(start, editor.cursor(), columns));
    shown_length = std::max(length, editor.cursor() + 1);
    screen_.present_if_changed();
  };

  render(true);
  for (;;) {
    while (buffer_.size() == 0) take_input(std::nullopt);
    switch (editor.press(*buffer_.pop())) {
      case LineEditor::Outcome::refused:
        host_.beep();
        break;
      case LineEditor::Outcome::ignored:
        break;
      case LineEditor::Outcome::edited:
        render(true);
        break;
      case LineEditor::Outcome::entered: {
        render(false);
        const int length = static_cast<int>(editor.text().size());
        if (length == 0) {
          screen_.set_cursor(start);
        } else {
          const TextCursor last = cell_of(start, length - 1, columns);
          screen_.set_cursor({last.row, last.column + 1});
        }
        return editor.text();
      }
    }
  }
}

void ToneSequencer::play_tones(std::string_view sequence) {
  keyboard_.step_boundary();
  HostTime length{};
  for (std::size_t i = 0; i < sequence.size();) {
    const char command = static_cast<char>(std::tolower(static_cast<unsigned char>(sequence[i])));
    ++i;
    int value = 0;
    const auto [end, error] =
        std::from_chars(sequence.data() + i, sequence.data() + sequence.size(), value);
    const bool has_value = error == std::errc{};
    i = static_cast<std::size_t>(end - sequence.data());
    if (command == 'm' && i < sequence.size()) {
      ++i;  // foreground or background: every sequence here plays in the foreground
    } else if (command == 't' && has_value) {
      tempo_ = std::clamp(value, 32, 255);
    } else if (command == 'p' && has_value && value > 0) {
      // A whole note is four quarter-note beats.
      length += HostTime(240'000'000LL / (static_cast<long long>(tempo_) * value));
    }
  }
  keyboard_.pause_until(keyboard_.host().now() + length);
}

void RandomSource::seed_random(const Host& host) {
  seed(static_cast<std::uint64_t>(std::llround(host.seconds_since_midnight() * 100.0)));
}

void RandomSource::seed(std::uint64_t value) {
  state_ = value ^ 0x6a09e667f3bcc909ULL;
}

double RandomSource::next_random() {
  // SplitMix64: every seed gives a well-mixed stream, even seeds that differ by one.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace kerbwise
