#pragma once

// The printable study sheet of the sign export: a page that shows each exported picture with
// its letter and name. Its page and style are the template export/study_sheet.html. The web
// page's study sheet is this same page, made in the browser.

#include <string>
#include <string_view>

#include "drawing/page.h"

namespace kerbwise {

// The name of sign `sign_index`'s picture in the export: sign01.png to sign22.png.
std::string sign_picture_file(int sign_index);

// The sheet (index.html): the template with one list item per sign, in sign order, where it
// says {{signs}}, each showing its picture, of `picture_width` × `picture_height` pixels, at
// the 4:3 shape, and on paper only the picture's card (sign_card).
std::string study_sheet(int picture_width, int picture_height);

// A box of page pixels.
struct PageBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PageBox&, const PageBox&) = default;
};

// The black margin around a sign on its card, in pixels of the 1600 × 1200 picture: as wide as
// it is high on the learner's screen.
inline constexpr int kCardMarginOnScreen = 30;

// The part of `page` that the printed sheet shows, so that paper is not covered with the black
// of a whole screen: the smallest box that holds every pixel that is not black, widened by the
// margin on every side as far as the page reaches. A page of nothing but black is shown whole.
PageBox sign_card(const Page& page);

// `text` with &, <, >, " and ' as character references, safe inside HTML text and attributes.
std::string html_escaped(std::string_view text);

}  // namespace kerbwise
