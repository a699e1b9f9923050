#pragma once

// The trainer's first picture, made by the trainer itself on the headless host: the web page
// shows it from the moment its index.html is read, until the trainer's own first frame takes
// its place, which is the same picture.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kerbwise {

struct FirstPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour numbers, row by row
  // The most keys any wait offers, as the trainer tells its host before that frame: the page
  // keeps room for them, so the picture goes where the trainer's frame will.
  int most_choices = 0;
};

// Runs a trainer on a headless host up to its first presented frame.
FirstPicture first_picture();

// `picture` as a 16-colour palette PNG in the trainer's colours, or libpng's reason.
std::optional<std::string> encode_first_picture(const FirstPicture& picture,
                                                std::vector<std::uint8_t>& bytes);

}  // namespace kerbwise
