#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "icon/icon.h"
#include "icon/icon_png.h"
#include "icon/window_icon.h"
#include "platform/screen.h"
#include "signs/signs.h"

namespace kerbwise {
namespace {

namespace fs = std::filesystem;

int alpha(const IconImage& icon, int x, int y) {
  return icon.rgba[4 * (static_cast<std::size_t>(y) * icon.size + x) + 3];
}

// The rectangle of pixels that are not fully transparent: left, top, right, bottom.
struct Extent {
  int left, top, right, bottom;
};
Extent visible_extent(const IconImage& icon) {
  Extent extent{icon.size, icon.size, -1, -1};
  for (int y = 0; y < icon.size; ++y) {
    for (int x = 0; x < icon.size; ++x) {
      if (alpha(icon, x, y) == 0) continue;
      extent = {std::min(extent.left, x), std::min(extent.top, y), std::max(extent.right, x),
                std::max(extent.bottom, y)};
    }
  }
  return extent;
}

TEST(Icon, IsSquareOfItsSizeWithClearCornersAndASolidMiddle) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const IconImage icon = render_icon(size);
    ASSERT_EQ(icon.size, size);
    ASSERT_EQ(icon.rgba.size(), 4u * size * size);
    // The diamond leaves the corners to the desktop behind it.
    EXPECT_EQ(alpha(icon, 0, 0), 0) << size;
    EXPECT_EQ(alpha(icon, size - 1, 0), 0) << size;
    EXPECT_EQ(alpha(icon, 0, size - 1), 0) << size;
    EXPECT_EQ(alpha(icon, size - 1, size - 1), 0) << size;
    EXPECT_EQ(alpha(icon, size / 2, size / 2), 255) << size;
    EXPECT_EQ(alpha(icon, size / 2, size / 4), 255) << size;
  }
}

TEST(Icon, BlackInsideTheSignStaysOpaqueBlack) {
  // The body of the traffic light is black like the page around the sign; only the black
  // reached from the page's edge is background.
  const IconImage icon = render_icon(256);
  int opaque_black = 0;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    if (icon.rgba[i] == 0 && icon.rgba[i + 1] == 0 && icon.rgba[i + 2] == 0 &&
        icon.rgba[i + 3] == 255) {
      ++opaque_black;
    }
  }
  EXPECT_GT(opaque_black, 256 * 256 / 20);
}

TEST(Icon, KeepsTheShapeTheSignHasOnTheFourByThreeScreen) {
  // The page's pixels are 1.2 times taller than wide on screen, and so in the icon.
  HeadlessHost host;
  Screen screen(host);
  screen.set_graphics_mode();
  draw_sign(screen, kIconSign);
  const Page& page = screen.page(0);
  int left = kPageWidth, right = -1, top = kPageHeight, bottom = -1;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (page[y * kPageWidth + x] == colour::black) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  const double expected = (right - left + 1) / ((bottom - top + 1) * 1.2);

  const IconImage icon = render_icon(256);
  const Extent extent = visible_extent(icon);
  const double got = (extent.right - extent.left + 1.0) / (extent.bottom - extent.top + 1.0);
  EXPECT_NEAR(got, expected, 0.02);
}

TEST(Icon, EverySignFillsItsSquareCentredAlongItsLongerSide) {
  for (int sign = 1; sign <= kSignCount; ++sign) {
    const IconImage icon = render_sign_icon(64, sign);
    const Extent extent = visible_extent(icon);
    ASSERT_GE(extent.right, 0) << "sign " << sign << " is empty";
    const bool spans_width = extent.left == 0 && extent.right == 63;
    const bool spans_height = extent.top == 0 && extent.bottom == 63;
    EXPECT_TRUE(spans_width || spans_height) << "sign " << sign;
    // The shorter side has as much room on one side as on the other, to a pixel.
    EXPECT_LE(std::abs(extent.left - (63 - extent.right)), 1) << "sign " << sign;
    EXPECT_LE(std::abs(extent.top - (63 - extent.bottom)), 1) << "sign " << sign;
  }
}

// Brightness from 0 to 255 of the colour of the icon's pixel, and of the pixel as it shows on a
// panel of brightness `panel`.
int brightness(const IconImage& icon, int x, int y) {
  const std::uint8_t* pixel = &icon.rgba[4 * (static_cast<std::size_t>(y) * icon.size + x)];
  return (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000;
}
int brightness_on(int panel, const IconImage& icon, int x, int y) {
  const int covered = alpha(icon, x, y);
  return (brightness(icon, x, y) * covered + panel * (255 - covered)) / 255;
}

TEST(Icon, ItsDarkEdgeReadsOnWhiteAndItsYellowOnBlackAtEverySize) {
  for (int size = 16; size <= 256; ++size) {
    const IconImage icon = render_icon(size);
    const int middle = size / 2;
    // From each side of the middle row and column in to the middle: the first pixel that is
    // more sign than panel is dark, as the sign's outline must be to show on a white panel.
    const std::pair<int, int> sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& [step_x, step_y] : sides) {
      int x = step_x > 0 ? 0 : step_x < 0 ? size - 1 : middle;
      int y = step_y > 0 ? 0 : step_y < 0 ? size - 1 : middle;
      while (alpha(icon, x, y) < 128) x += step_x, y += step_y;
      EXPECT_LT(brightness(icon, x, y), 64) << size << " px, at (" << x << ", " << y << ")";
    }
    // Along the middle row, the yellow inside the edge stands out on a black panel.
    int brightest = 0;
    for (int x = 0; x < middle; ++x) {
      brightest = std::max(brightest, brightness_on(0, icon, x, middle));
    }
    EXPECT_GT(brightest, 200) << size << " px";
  }
}

// The colour of the icon's pixel, as a palette index, if it is an opaque palette colour.
std::optional<std::uint8_t> palette_colour(const IconImage& icon, int x, int y) {
  const std::uint8_t* pixel = &icon.rgba[4 * (static_cast<std::size_t>(y) * icon.size + x)];
  if (pixel[3] != 255) return std::nullopt;
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i].r == pixel[0] && kPalette[i].g == pixel[1] && kPalette[i].b == pixel[2]) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

TEST(Icon, SmallSizesAreDrawnOnTheirOwnPixelsWithThreeLights) {
  // Averaged down from the picture, a 16-pixel icon is all half-covered greys and blends. Drawn
  // for its size, each pixel is clear or one colour of the palette, the diamond is symmetric,
  // and down its middle column come a red, a yellow and a green light on the black housing.
  for (const int size : {16, 22, 24, kSmallestPictureIcon - 1}) {
    const IconImage icon = render_icon(size);
    std::vector<std::uint8_t> middle_column;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int covered = alpha(icon, x, y);
        ASSERT_TRUE(covered == 0 || palette_colour(icon, x, y))
            << size << " px (" << x << ", " << y << ")";
        EXPECT_EQ(covered, alpha(icon, size - 1 - x, y))
            << size << " px (" << x << ", " << y << ")";
        EXPECT_EQ(covered, alpha(icon, y, x)) << size << " px (" << x << ", " << y << ")";
      }
      const auto colour = palette_colour(icon, size / 2, y);
      if (colour && (middle_column.empty() || middle_column.back() != *colour)) {
        middle_column.push_back(*colour);
      }
    }
    const std::uint8_t light_red = 12, light_green = 10;
    EXPECT_EQ(middle_column,
              (std::vector<std::uint8_t>{colour::black, colour::yellow, colour::black, light_red,
                                         colour::black, colour::yellow, colour::black, light_green,
                                         colour::black, colour::yellow, colour::black}))
        << size << " px";
  }
  // From kSmallestPictureIcon up, the icon is the sign's picture.
  EXPECT_EQ(render_icon(kSmallestPictureIcon).rgba,
            render_sign_icon(kSmallestPictureIcon, kIconSign).rgba);
}

TEST(Icon, TheWindowsBuiltInIconIsTheOneDrawnNow) {
  // The window shows the icon drawn at build time; a drawing changed since must rebuild it.
  const IconImage icon = render_icon(kWindowIconSize);
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), kWindowIconRgba.begin(),
                         kWindowIconRgba.end()));
}

TEST(Icon, RefusesSizesAndSignsThatDoNotExist) {
  EXPECT_THROW(render_icon(0), std::invalid_argument);
  EXPECT_THROW(render_icon(kMaxIconSize + 1), std::invalid_argument);
  EXPECT_THROW(render_sign_icon(0, kIconSign), std::invalid_argument);
  EXPECT_THROW(render_sign_icon(64, 0), std::invalid_argument);
  EXPECT_THROW(render_sign_icon(64, kSignCount + 1), std::invalid_argument);
  EXPECT_EQ(render_icon(1).rgba.size(), 4u);
}

class IconFile : public ::testing::Test {
 protected:
  IconFile() {
    std::string pattern = (fs::temp_directory_path() / "kerbwise-icon-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~IconFile() override { fs::remove_all(root); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
};

TEST_F(IconFile, DecodesToExactlyTheIconsPixels) {
  const IconImage icon = render_icon(48);
  ASSERT_EQ(write_icon_png(root / "kerbwise-48.png", icon), std::nullopt);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, (root / "kerbwise-48.png").c_str()), 0)
      << image.message;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_EQ(image.width, 48u);
  EXPECT_EQ(image.height, 48u);
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
  png_image_free(&image);
  EXPECT_EQ(pixels, icon.rgba);
  EXPECT_EQ(entries(), std::vector<std::string>{"kerbwise-48.png"});
}

TEST_F(IconFile, AFailedWriteNamesThePathAndLeavesNothing) {
  // A directory where the icon should go makes the rename fail once the file is written.
  fs::create_directory(root / "kerbwise-16.png");
  const auto failure = write_icon_png(root / "kerbwise-16.png", render_icon(16));
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find((root / "kerbwise-16.png").string()), std::string::npos) << *failure;
  EXPECT_EQ(entries(), std::vector<std::string>{"kerbwise-16.png"});

  const auto missing = write_icon_png(root / "missing" / "kerbwise-16.png", render_icon(16));
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("missing"), std::string::npos) << *missing;
}

TEST_F(IconFile, ALinkOrFifoPlantedBesideTheIconIsNeitherFollowedNorOpened) {
  // Icons may be built into a directory others can write into: whatever stands at a name the
  // writer could use for its temporary file must not receive the icon.
  { std::ofstream(root / "victim") << "precious"; }
  fs::create_symlink(root / "victim", root / "kerbwise-16.png.part");
  ASSERT_EQ(mkfifo((root / "kerbwise-32.png.part").c_str(), 0600), 0);

  ASSERT_EQ(write_icon_png(root / "kerbwise-16.png", render_icon(16)), std::nullopt);
  ASSERT_EQ(write_icon_png(root / "kerbwise-32.png", render_icon(32)), std::nullopt);

  std::ifstream victim(root / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "kerbwise-16.png")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "kerbwise-32.png")));
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"kerbwise-16.png", "kerbwise-16.png.part", "kerbwise-32.png",
                                      "kerbwise-32.png.part", "victim"}));
}

}  // namespace
}  // namespace kerbwise
