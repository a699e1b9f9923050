/*
 * Gathers the helpers that drive the trainer and judge the result. Input goes from notation
 * through keys() and type_keys() to the host's script, or through press_at_step() to one chosen
 * step boundary; run() plays until the trainer quits or the script is exhausted. Output is read
 * back from pixels: text_row() matches cells against a reverse font table, and quit_fault() checks
 * the final screen and frame. record() stands apart from the trainer and copies the page at each
 * step of one drawing.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "platform/font.h"
#include "signs/signs.h"

namespace kerbwise::testing {

namespace {

// Reverse of the font, built on the first call. Codes run upward from 1, so of several codes with
// the same glyph the highest is the one read back.
const std::map<Glyph, char>& glyph_characters() {
  static const std::map<Glyph, char> characters = [] {
    std::map<Glyph, char> map;
    for (int code = 1; code < 256; ++code) {
      if (has_glyph(static_cast<unsigned char>(code)))
        map[glyph_for(static_cast<unsigned char>(code))] = static_cast<char>(code);
    }
    return map;
  }();
  return characters;
}

}  // namespace

std::string text_row(std::span<const std::uint8_t> pixels, int width, int row) {
  std::string text;
  for (int column = 1; column * kCellSize <= width; ++column) {
    Glyph glyph{};
    for (int dy = 0; dy < kCellSize; ++dy) {
      for (int dx = 0; dx < kCellSize; ++dx) {
        // Rows and columns count from 1, pixels from 0: in row 2, column 3, the cell's first pixel
        // is at kCellSize * width + 2 * kCellSize.
        const int index = ((row - 1) * kCellSize + dy) * width + (column - 1) * kCellSize + dx;
        if (pixels[index] != 0) glyph[dy] |= static_cast<std::uint8_t>(0x80 >> dx);
      }
    }
    const auto found = glyph_characters().find(glyph);
    text += found == glyph_characters().end() ? '#' : found->second;
  }
  // For an all-blank row find_last_not_of gives npos, whose + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> text_rows(std::span<const std::uint8_t> pixels, int width) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kTextRows; ++row) rows.push_back(text_row(pixels, width, row));
  return rows;
}

std::vector<std::string> text_rows(const Frame& frame) {
  return text_rows(frame.pixels, frame.width);
}

std::vector<std::string> text_rows(const Page& page) {
  return text_rows(page, kPageWidth);
}

bool all_black(std::span<const std::uint8_t> pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; });
}

std::vector<KeyText> keys(std::string_view notation) {
  static const std::map<std::string, KeyText, std::less<>> named = {
      {"Esc", KeyText(1, key::esc)},
      {"Enter", KeyText(1, key::enter)},
      {"BS", KeyText(1, key::backspace)},
      {"Tab", KeyText(1, key::tab)},
      {"Ins", extended_key(scan::insert)},
      {"Del", extended_key(scan::del)},
      {"Home", extended_key(scan::home)},
      {"End", extended_key(scan::end)},
      {"Left", extended_key(scan::left)},
      {"Right", extended_key(scan::right)},
      {"Up", extended_key(scan::up)},
      {"Down", extended_key(scan::down)},
      {"C-Left", extended_key(scan::ctrl_left)},
      {"C-Right", extended_key(scan::ctrl_right)},
      {"C-End", extended_key(scan::ctrl_end)},
      {"F1", extended_key(scan::f1)},
      {"F2", extended_key(scan::f2)},
      {"S-F2", extended_key(scan::shift_f2)},
      {"C-F2", extended_key(scan::ctrl_f2)},
      {"A-F2", extended_key(scan::alt_f2)},
  };
  std::vector<KeyText> result;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] != '{') {
      result.emplace_back(1, notation[i]);
      continue;
    }
    const std::size_t close = notation.find('}', i);
    // Runs before the check for a missing brace: with close at npos, substr takes what is left,
    // and the check then throws whatever the lookup found.
    const auto found = named.find(notation.substr(i + 1, close - i - 1));
    if (close == std::string_view::npos || found == named.end()) {
      throw std::invalid_argument("unknown key in " + std::string(notation));
    }
    result.push_back(found->second);
    // The loop's own ++i then steps past the closing brace.
    i = close;
  }
  return result;
}

// Names need not be unique: "{Esc}" and "Esc" both give "Esc", so cases in one set must not differ
// in that way alone.
std::string case_name(std::string_view text) {
  std::string name;
  const auto word = [&](std::string_view w) {
    if (!name.empty()) name += '_';
    name += w;
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c)) {
      std::size_t end = i;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      word(text.substr(i, end - i));
      i = end;
      continue;
    }
    // A closed "{C-Left}" becomes "C_Left". Without a closing brace the '{' goes to the switch
    // like other characters and comes out as "x7b".
    const std::size_t close = c == '{' ? text.find('}', i) : std::string_view::npos;
    if (close != std::string_view::npos) {
      std::string key;
      for (const char k : text.substr(i + 1, close - i - 1))
        key += std::isalnum(static_cast<unsigned char>(k)) ? k : '_';
      word(key);
      i = close + 1;
      continue;
    }
    switch (c) {
      case ' ':
        word("blank");
        break;
      case ',':
        word("comma");
        break;
      case '"':
        word("quote");
        break;
      case '\t':
        word("tab");
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        word(std::string("x") + kHex[c >> 4] + kHex[c & 15]);
      }
    }
    ++i;
  }
  return name.empty() ? "empty" : name;
}

void type_keys(HeadlessHost& host, std::string_view notation) {
  for (KeyText& key_text : keys(notation)) host.press(std::move(key_text));
}

RunResult run(Trainer& trainer) {
  // Running out of scripted keys is an expected way for a run to end, so it becomes an empty
  // status; other exceptions pass through to the caller.
  try {
    return {trainer.run()};
  } catch (const ScriptExhausted&) {
    return {std::nullopt};
  }
}

std::string quit_fault(std::optional<int> status, const Trainer& trainer,
                       const HeadlessHost& host) {
  const Screen& screen = trainer.screen();
  // Comes first because the next test dereferences the status. The tests return at the first
  // fault, so later ones may go unreported.
  if (!status) return "the trainer still waits for a key";
  if (*status != 0) return "exit status " + std::to_string(*status);
  if (screen.mode() != DisplayMode::text) return "not in text mode";
  if (screen.text_columns() != 80) return std::to_string(screen.text_columns()) + " columns";
  if (!all_black(screen.text_screen())) return "something is left on the text screen";
  const Frame& last = host.last_frame();
  if (last.width != 640 || last.height != 200) {
    return "the last frame shown is " + std::to_string(last.width) + "x" +
           std::to_string(last.height) + ", not the 80-column text screen";
  }
  if (!all_black(last.pixels)) return "the last frame shown is not blank";
  return "";
}

bool drawing_out_of_sight(const Screen& screen) {
  return screen.active_page() == 1 && screen.visible_page() == 0;
}

void press_at_step(Trainer& trainer, HeadlessHost& host, std::function<bool()> from, int step,
                   KeyText key) {
  trainer.set_step_observer(
      [&host, from = std::move(from), step, key = std::move(key), counted = -1]() mutable {
        // `counted` stays at -1 until `from` first holds, and that boundary becomes 0. With step 2
        // the key is scripted at the second boundary after it, and only there, as the count keeps
        // rising.
        if (counted < 0 && !from()) return;
        if (++counted == step) host.press(key, Timing{Timing::Kind::at, host.now(), 0});
      });
}

Recording record(Screen& screen, int sign) {
  Recording recording;
  const auto look = [&] {
    recording.pages.push_back(screen.page(screen.active_page()));
    recording.points.push_back(screen.current_point());
  };
  screen.set_step_hook(look);
  draw_sign(screen, sign);
  // The hook refers to locals of this function, so it is cleared before they go.
  screen.set_step_hook(nullptr);
  // Adds the finished page by hand, so the recording holds one more entry than the hook made.
  look();
  return recording;
}

}  // namespace kerbwise::testing
