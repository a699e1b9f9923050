/*
 * Builds the --help text in one string: the usage lines, the options, the keys and, for a build
 * without the window, a closing note. The sign count, the largest scale and the last answer letter
 * come from the constants and the catalogue that the program itself uses, so those parts follow a
 * change there.
 */
#include "command_line/help.h"

#include "hosts/sdl/window_start.h"
#include "signs/signs.h"

namespace kerbwise {

std::string help_text(bool window_built_in) {
  // Made strings first because `+` cannot join a number to a literal as text; with 22 signs the
  // text reads "Learn 22 road signs".
  const std::string signs = std::to_string(kSignCount);
  const std::string scales = std::to_string(kMaxWindowScale);
  // `kUsage` already ends its last line, so this newline leaves an empty line below it.
  std::string text = std::string(kUsage) + "\n";
  text += "Learn " + signs +
          " road signs: a test asks for the letter of each sign shown, a review\n"
          "shows them all with their names.\n"
          "\n"
          "  --fullscreen        start full screen (Alt+Enter switches at any time)\n"
          "  --scale N           open the window N times 320x240, N from 1 to " +
          scales +
          "\n"
          "  --gpu               draw the window through the graphics card, not the processor:\n"
          "                      some 90 MB more and slower without a GPU driver; worth it only\n"
          "                      with one, on a full screen too large for the processor to redraw\n"
          "  --export-signs DIR  write the " +
          signs +
          " sign pictures as PNG files and a study sheet\n"
          "                      (index.html) into DIR, then end; each picture is 1600x1200,\n"
          "                      every pixel of the trainer's screen a block of 5x6, so that\n"
          "                      it opens at the screen's 4:3 shape\n"
          "  --raw-pages         with --export-signs: each picture as the 320x200 page itself,\n"
          "                      one pixel for each of the screen's (shown 4:3, it is 1.2 times\n"
          "                      taller than it is wide)\n"
          "  --help              show this text\n"
          "  --version           show the version\n"
          "\n"
          "Keys: T test, R review, Q quit at the menu. A test asks for a name, ended by Enter,\n"
          "then for the letter A to " +
          std::string(1, answer_letter(kSignCount)) +
          " of each sign shown. Esc stops a test at its list of\n"
          "names, a review at the end of a slide. After a test, Y tries again and N quits. F2\n"
          "quits from any screen, at the name prompt once a name is accepted, in a pause when\n"
          "it ends. Alt+Enter switches between the window and full screen.\n";
  // The text above still lists the window's options and keys in such a build, so this note has to
  // say which options work.
  if (!window_built_in) {
    text +=
        "\n"
        "The window is not built into this kerbwise (SDL 2 was missing when it was built):\n"
        "only --export-signs, --help and --version work.\n";
  }
  return text;
}

}  // namespace kerbwise
