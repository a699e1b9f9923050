#pragma once

// What the tests share: reading the screen back the way a user would (text rows decoded from
// the pixels of a frame), keys in a readable notation, keys timed by step boundaries, the
// pages of a picture as it grows, and the one check of a clean quit.

#include <cstdint>
#include <functional>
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
// A test case name CTest can list, from a line or a key notation: letters and digits as they
// are, a named key by its name, any other character by a word ("blank", "comma", "quote"...),
// joined by underscores; "empty" for nothing at all.
std::string case_name(std::string_view text);
// Scripts each key of `notation` to arrive when the program next blocks for a key.
void type_keys(HeadlessHost& host, std::string_view notation);

// Runs the trainer until it quits (its exit status) or blocks with nothing left to type.
struct RunResult {
  std::optional<int> exit_status;  // empty: still waiting for a key
};
RunResult run(Trainer& trainer);

// Empty when a run ended as the quit routine promises: exit status 0, the 80-column text
// screen, all blank, and that blank screen the last frame shown. Otherwise what was wrong.
std::string quit_fault(std::optional<int> status, const Trainer& trainer, const HeadlessHost& host);

// True while a picture is drawn out of sight: page 1 active, page 0 on screen.
bool drawing_out_of_sight(const Screen& screen);

// Scripts `key` for one step boundary of the trainer's run, counted through its step
// observer: the `step`-th boundary after the first one at which `from` holds (that one is
// boundary 0). The key is due at once there, so that boundary takes it in, however many host
// calls came before. The script must have nothing else waiting by then.
void press_at_step(Trainer& trainer, HeadlessHost& host, std::function<bool()> from, int step,
                   KeyText key);

// A picture as it grows: the active page and the current point at every step boundary of one
// draw_sign, then the finished page. Operation 0 is the clear; operation k turns pages[k] into
// pages[k + 1].
struct Recording {
  std::vector<Page> pages;
  std::vector<Point> points;

  int operations() const { return static_cast<int>(pages.size()) - 1; }
  int drawing_steps() const { return operations() - 1; }
  const Page& finished() const { return pages.back(); }
  const Page& before(int operation) const { return pages[operation]; }
  const Page& after(int operation) const { return pages[operation + 1]; }
  Point point_after(int operation) const { return points[operation + 1]; }
};
// Draws `sign` on `screen` as it is, recording each boundary; the screen keeps no step hook.
Recording record(Screen& screen, int sign);

}  // namespace kerbwise::testing
