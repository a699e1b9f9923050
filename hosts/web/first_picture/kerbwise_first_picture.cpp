// kerbwise_first_picture: writes the trainer's first frame as a PNG file and prints, on one
// line, the most keys any wait offers and the frame's width and height, and on a second how many
// keys the type-ahead buffer holds. The web page's build puts them into index.html, which shows
// the picture where and as large as the screen will be before the trainer has loaded, and keeps
// as many keys as the buffer would meanwhile.

#include <iostream>
#include <string_view>
#include <vector>

#include "export/fresh_file.h"
#include "hosts/web/first_picture/first_picture.h"
#include "platform/type_ahead_buffer.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]).empty()) {
    std::cerr << "Usage: kerbwise_first_picture FILE.png\n"
              << "Writes the trainer's first frame to FILE.png and prints the most keys any "
                 "wait offers, the frame's width and its height, then the type-ahead buffer's "
                 "size.\n";
    return 2;
  }
  const kerbwise::FirstPicture picture = kerbwise::first_picture();
  std::vector<std::uint8_t> bytes;
  if (const auto problem = kerbwise::encode_first_picture(picture, bytes)) {
    std::cerr << "kerbwise_first_picture: " << *problem << "\n";
    return 1;
  }
  if (const int error = kerbwise::replace_file(argv[1], bytes)) {
    std::cerr << "kerbwise_first_picture: cannot write " << argv[1] << ": "
              << std::generic_category().message(error) << "\n";
    return 1;
  }
  std::cout << picture.most_choices << " " << picture.width << " " << picture.height << "\n"
            << kerbwise::TypeAheadBuffer::kCapacity << "\n";
  return 0;
}
