#pragma once

// Golden pages: pictures a person has looked at, kept as PNG images in tests/golden, so that a
// reviewer of a change looks at a picture rather than at a number.

#include <string>
#include <string_view>

#include "drawing/page.h"

namespace kerbwise::testing {

// Empty when `page` matches the golden image `name`.png pixel for pixel. Otherwise the failure,
// after writing the file a reviewer must look at: the page itself as a candidate golden image
// when there is none yet, or `name`-actual.png beside a golden image it does not match.
std::string golden_page_fault(const Page& page, std::string_view name);

}  // namespace kerbwise::testing
