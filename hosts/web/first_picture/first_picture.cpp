#include "hosts/web/first_picture/first_picture.h"

#include <stdexcept>

#include "app/trainer.h"
#include "export/png_memory.h"
#include "hosts/headless/headless_host.h"

namespace kerbwise {

FirstPicture first_picture() {
  HeadlessHost host;
  Trainer trainer(host);
  // With no keys scripted the run ends at the menu's wait, long after the first frame.
  try {
    run_to_end(trainer, host);
  } catch (const ScriptExhausted&) {
  }
  if (host.frames().empty()) throw std::runtime_error("the trainer presented no frame");
  const Frame& frame = host.frames().front();
  // Every hint carries the same count.
  return {frame.width, frame.height, frame.pixels, host.hint().most_choices};
}

std::optional<std::string> encode_first_picture(const FirstPicture& picture,
                                                std::vector<std::uint8_t>& bytes) {
  return encode_palette_png(picture.pixels.data(), picture.width, picture.height, bytes);
}

}  // namespace kerbwise
