#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "export/icon.h"
#include "export/icon_png.h"
#include "hosts/headless/headless_host.h"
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
    const IconImage icon = render_icon(64, sign);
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

TEST(Icon, RefusesSizesAndSignsThatDoNotExist) {
  EXPECT_THROW(render_icon(0), std::invalid_argument);
  EXPECT_THROW(render_icon(kMaxIconSize + 1), std::invalid_argument);
  EXPECT_THROW(render_icon(16, 0), std::invalid_argument);
  EXPECT_THROW(render_icon(16, kSignCount + 1), std::invalid_argument);
  EXPECT_EQ(render_icon(1).rgba.size(), 4u);
}

class IconFile : public ::testing::Test {
 protected:
  IconFile() {
    std::string pattern = (fs::temp_directory_path() / "kerbwise-icon-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~IconFile() override { fs::remove_all(root); }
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
  EXPECT_FALSE(fs::exists(root / "kerbwise-48.png.part"));
}

TEST_F(IconFile, AFailedWriteNamesThePathAndLeavesNothing) {
  // A directory where the icon should go makes the rename fail once the file is written.
  fs::create_directory(root / "kerbwise-16.png");
  const auto failure = write_icon_png(root / "kerbwise-16.png", render_icon(16));
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find((root / "kerbwise-16.png").string()), std::string::npos) << *failure;
  EXPECT_FALSE(fs::exists(root / "kerbwise-16.png.part"));

  const auto missing = write_icon_png(root / "missing" / "kerbwise-16.png", render_icon(16));
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("missing"), std::string::npos) << *missing;
}

}  // namespace
}  // namespace kerbwise
