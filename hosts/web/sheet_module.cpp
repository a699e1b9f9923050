// The web page's study sheet (web/sheet.html) from the core itself: the sheet's page as the
// export writes it, and each sign's picture with the export's pixels, for the page to show,
// print and save. The page draws nothing of its own.

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/screen_picture.h"
#include "export/study_sheet.h"
#include "signs/signs.h"

namespace {

std::string sheet_page;
std::vector<std::uint8_t> picture_rgba;

}  // namespace

// The sheet for the export's 1600 × 1200 pictures, one list item per sign in sign order, as
// UTF-8 that ends with a NUL.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kerbwise_sheet_page() {
  if (sheet_page.empty()) {
    sheet_page = kerbwise::study_sheet(kerbwise::kScreenWidth, kerbwise::kScreenHeight);
  }
  return sheet_page.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int kerbwise_sheet_picture_width() {
  return kerbwise::kScreenWidth;
}

extern "C" EMSCRIPTEN_KEEPALIVE int kerbwise_sheet_picture_height() {
  return kerbwise::kScreenHeight;
}

// Sign `sign_index`'s picture, the pixels of the export's signNN.png: width × height pixels of
// red, green, blue and alpha, row by row, there until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* kerbwise_sheet_picture(int sign_index) {
  using namespace kerbwise;
  const Page page = sign_picture(sign_index);
  const std::vector<std::uint8_t> screen = enlarged_to_screen(page.data());
  picture_rgba.resize(screen.size() * 4);
  std::size_t at = 0;
  for (const std::uint8_t colour : screen) {
    const Rgb rgb = kPalette[colour & 0x0F];
    picture_rgba[at++] = rgb.r;
    picture_rgba[at++] = rgb.g;
    picture_rgba[at++] = rgb.b;
    picture_rgba[at++] = 0xFF;
  }
  return picture_rgba.data();
}
