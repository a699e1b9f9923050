#pragma once

// Golden pages: pictures a person has looked at, kept as PNG images in tests/golden, so that a
// reviewer of a change looks at a picture rather than at a number.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace kerbwise::testing {

// Empty when `page` matches the golden image `name`.png pixel for pixel. Otherwise the failure,
// after writing the file a reviewer must look at: the page itself as a candidate golden image
// when there is none yet, or `name`-actual.png beside a golden image it does not match.
std::string golden_page_fault(const Page& page, std::string_view name);

// The golden image of that name, where the tests look for it.
std::filesystem::path golden_file(std::string_view name);

// A page as a 16-colour palette PNG in the trainer's colours; false when it cannot be written.
bool write_page_png(const Page& page, const std::filesystem::path& file);
// A PNG of a page, its colours read back to colour numbers; nothing when the file cannot be read,
// is not 320x200, or holds a colour outside the palette.
std::optional<Page> read_page_png(const std::filesystem::path& file);

}  // namespace kerbwise::testing
