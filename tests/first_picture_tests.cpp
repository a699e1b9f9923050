#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/trainer.h"
#include "hosts/headless/headless_host.h"
#include "platform/type_ahead_buffer.h"
#include "support/image_files.h"

namespace kerbwise {
namespace {

namespace fs = std::filesystem;

// The web page's build writes the picture with the tool and puts what it prints into
// index.html: the file must be the trainer's first frame, read back as colour numbers, and the
// figures the most keys the trainer's hints announce and the frame's size, then the size of its
// type-ahead buffer.
TEST(FirstPicture, TheToolWritesTheTrainersFirstFrameAndItsMostKeys) {
  HeadlessHost host;
  Trainer trainer(host);
  EXPECT_THROW(run_to_end(trainer, host), ScriptExhausted);
  ASSERT_FALSE(host.frames().empty());
  const Frame& first = host.frames().front();
  ASSERT_EQ(first.width, kPageWidth);
  ASSERT_EQ(first.height, kPageHeight);

  const fs::path file = fs::path(::testing::TempDir()) / "first-picture-test.png";
  const std::string command = std::string(KERBWISE_FIRST_PICTURE_TOOL) + " " + file.string();
  FILE* tool = popen(command.c_str(), "r");
  ASSERT_NE(tool, nullptr);
  std::array<char, 64> line{};
  std::array<char, 64> type_ahead{};
  const bool printed = fgets(line.data(), line.size(), tool) != nullptr &&
                       fgets(type_ahead.data(), type_ahead.size(), tool) != nullptr;
  ASSERT_EQ(pclose(tool), 0);
  ASSERT_TRUE(printed);
  std::istringstream figures(line.data());
  int most_choices = 0, width = 0, height = 0;
  figures >> most_choices >> width >> height;
  EXPECT_TRUE(figures) << line.data();
  EXPECT_EQ(most_choices, host.hint().most_choices);
  EXPECT_EQ(width, first.width);
  EXPECT_EQ(height, first.height);
  EXPECT_GT(host.hint().most_choices, 0);
  // The page keeps as many keys as the trainer's buffer while the trainer starts.
  EXPECT_EQ(std::stoi(type_ahead.data()), TypeAheadBuffer::kCapacity);

  const auto picture = testing::read_page_png(file);
  fs::remove(file);
  ASSERT_TRUE(picture.has_value());
  EXPECT_TRUE(
      std::equal(picture->begin(), picture->end(), first.pixels.begin(), first.pixels.end()))
      << "the picture differs from the first frame";
}

}  // namespace
}  // namespace kerbwise
