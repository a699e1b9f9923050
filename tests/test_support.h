#pragma once

// Reading the screen back the way a user would: text rows decoded from the pixels of a frame.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"
#include "platform/screen.h"

namespace kerbwise::testing {

// Text row `row` (1 to 25) of an image, read cell by cell through the font; a cell that is no
// character reads as '#'. Trailing blanks are dropped.
std::string text_row(std::span<const std::uint8_t> pixels, int width, int row);
std::vector<std::string> text_rows(std::span<const std::uint8_t> pixels, int width);
std::vector<std::string> text_rows(const Frame& frame);
std::vector<std::string> text_rows(const Page& page);

// True when every pixel is colour 0.
bool all_black(std::span<const std::uint8_t> pixels);

// Key texts from a readable notation: plain characters, and named keys in braces such as
// {Esc} {Enter} {BS} {Tab} {Ins} {Del} {Home} {End} {Left} {Right} {Up} {Down} {C-Left}
// {C-Right} {C-End} {F1} {F2} {S-F2} {C-F2} {A-F2}.
std::vector<KeyText> keys(std::string_view notation);
// Scripts each key of `notation` to arrive when the program next blocks for a key.
void type_keys(HeadlessHost& host, std::string_view notation);

// Runs the trainer until it quits (its exit status) or blocks with nothing left to type.
struct RunResult {
  std::optional<int> exit_status;  // empty: still waiting for a key
};
RunResult run(Trainer& trainer);

}  // namespace kerbwise::testing
