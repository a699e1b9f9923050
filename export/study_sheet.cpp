/*
 * Builds the sheet as one HTML string by cutting the template at its placeholder and putting the
 * list of signs between the halves. For each sign the picture is drawn as a page and scanned for
 * its card, and that box goes into the list item as CSS custom properties. The functions share no
 * state and write no files, so the pictures have to be stored separately under the names that the
 * items refer to.
 */
#include "export/study_sheet.h"

#include <algorithm>

#include "export/screen_picture.h"
#include "export/study_sheet_template.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

// The template's line that the list of signs replaces.
constexpr std::string_view kSignsLine = "{{signs}}\n";
// The match includes the newline. Without it, find would give npos, and study_sheet would repeat
// most of the template instead of inserting the list.
static_assert(kStudySheetTemplate.find(kSignsLine) != std::string_view::npos,
              "export/study_sheet.html needs a line {{signs}} where the list of signs goes");

// The divisions below would otherwise drop a remainder and make the margin uneven.
static_assert(kCardMarginOnScreen % kScreenPixelWidth == 0 &&
                  kCardMarginOnScreen % kScreenPixelHeight == 0,
              "the card's margin is a whole number of page pixels both ways");
constexpr int kCardMarginX = kCardMarginOnScreen / kScreenPixelWidth;
constexpr int kCardMarginY = kCardMarginOnScreen / kScreenPixelHeight;

// The card's place on the page, in page pixels, for the template's print style, which shows
// only that part of the picture, centred where the whole screen would be.
std::string card_style(const PageBox& card) {
  return "--page-width:" + std::to_string(kPageWidth) +
         ";--page-height:" + std::to_string(kPageHeight) +
         ";--card-left:" + std::to_string(card.left) + ";--card-top:" + std::to_string(card.top) +
         ";--card-width:" + std::to_string(card.width) +
         ";--card-height:" + std::to_string(card.height);
}

std::string sign_items(int picture_width, int picture_height) {
  std::string items;
  for (int index = 1; index <= kSignCount; ++index) {
    const std::string letter(1, answer_letter(index));
    // Escaped once for both uses below, the quoted alt attribute and the caption.
    const std::string name = html_escaped(sign_name(index));
    items += "<li><div class=\"screen\"><div class=\"card\" style=\"" +
             card_style(sign_card(sign_picture(index))) + "\"><img src=\"" +
             sign_picture_file(index) + "\" width=\"" + std::to_string(picture_width) +
             "\" height=\"" + std::to_string(picture_height) + "\" alt=\"" + letter + ": " + name +
             "\"></div></div>" + "<p class=\"caption\"><span class=\"letter\">" + letter +
             "</span>" + name + "</p></li>\n";
  }
  return items;
}

}  // namespace

std::string sign_picture_file(int sign_index) {
  const std::string number = std::to_string(sign_index);
  // Index 7 gives sign07.png and 12 gives sign12.png.
  return "sign" + std::string(number.size() < 2 ? 1 : 0, '0') + number + ".png";
}

std::string study_sheet(int picture_width, int picture_height) {
  constexpr std::size_t at = kStudySheetTemplate.find(kSignsLine);
  return std::string(kStudySheetTemplate.substr(0, at)) +
         sign_items(picture_width, picture_height) +
         std::string(kStudySheetTemplate.substr(at + kSignsLine.size()));
}

PageBox sign_card(const Page& page) {
  // The box starts inside out, so the first pixel that is not black sets all four edges.
  int left = kPageWidth, right = -1, top = kPageHeight, bottom = -1;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (page[static_cast<std::size_t>(y) * kPageWidth + x] == colour::black) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {0, 0, kPageWidth, kPageHeight};
  left = std::max(0, left - kCardMarginX);
  top = std::max(0, top - kCardMarginY);
  right = std::min(kPageWidth - 1, right + kCardMarginX);
  bottom = std::min(kPageHeight - 1, bottom + kCardMarginY);
  // Both edges belong to the box, hence the 1: columns 10 to 19 are 10 wide.
  return {left, top, right - left + 1, bottom - top + 1};
}

std::string html_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass, so the & of an inserted reference is not escaped again.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace kerbwise
