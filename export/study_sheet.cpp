#include "export/study_sheet.h"

#include "export/study_sheet_template.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

// The template's line that the list of signs replaces.
constexpr std::string_view kSignsLine = "{{signs}}\n";
static_assert(kStudySheetTemplate.find(kSignsLine) != std::string_view::npos,
              "export/study_sheet.html needs a line {{signs}} where the list of signs goes");

std::string sign_items(int picture_width, int picture_height) {
  std::string items;
  for (int index = 1; index <= kSignCount; ++index) {
    const std::string letter(1, answer_letter(index));
    const std::string name = html_escaped(sign_name(index));
    items += "<li><img src=\"" + sign_picture_file(index) + "\" width=\"" +
             std::to_string(picture_width) + "\" height=\"" + std::to_string(picture_height) +
             "\" alt=\"" + letter + ": " + name + "\">" +
             "<p class=\"caption\"><span class=\"letter\">" + letter + "</span>" + name +
             "</p></li>\n";
  }
  return items;
}

}  // namespace

std::string sign_picture_file(int sign_index) {
  const std::string number = std::to_string(sign_index);
  return "sign" + std::string(number.size() < 2 ? 1 : 0, '0') + number + ".png";
}

std::string study_sheet(int picture_width, int picture_height) {
  constexpr std::size_t at = kStudySheetTemplate.find(kSignsLine);
  return std::string(kStudySheetTemplate.substr(0, at)) +
         sign_items(picture_width, picture_height) +
         std::string(kStudySheetTemplate.substr(at + kSignsLine.size()));
}

std::string html_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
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
