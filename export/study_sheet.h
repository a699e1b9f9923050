#pragma once

// The printable study sheet of the sign export: a page that shows each exported picture with
// its letter and name. Its page and style are the template export/study_sheet.html.

#include <string>
#include <string_view>

namespace kerbwise {

// The name of sign `sign_index`'s picture in the export: sign01.png to sign22.png.
std::string sign_picture_file(int sign_index);

// The sheet (index.html): the template with one list item per sign where it says {{signs}},
// each showing its picture, of `picture_width` × `picture_height` pixels, at the 4:3 shape.
std::string study_sheet(int picture_width, int picture_height);

// `text` with &, <, >, " and ' as character references, safe inside HTML text and attributes.
std::string html_escaped(std::string_view text);

}  // namespace kerbwise
