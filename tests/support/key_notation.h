#pragma once

// Keys in a readable notation, for scripts of what a learner types and for the names of the
// test cases made from them.

#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/key_text.h"

namespace kerbwise::testing {

// Key texts from a readable notation: plain characters, and named keys in braces such as
// {Esc} {Enter} {BS} {Tab} {Ins} {Del} {Home} {End} {Left} {Right} {Up} {Down} {C-Left}
// {C-Right} {C-End} {C-Home} {PgUp} {PgDn} {F1} {F2} {F5} {S-F2} {C-F2} {A-F2}.
std::vector<KeyText> keys(std::string_view notation);
// A test case name CTest can list, from a line or a key notation: letters and digits as they
// are, a named key by its name, any other character by a word ("blank", "comma", "quote"...),
// joined by underscores; "empty" for nothing at all.
std::string case_name(std::string_view text);
// Scripts each key of `notation` to arrive when the program next blocks for a key.
void type_keys(HeadlessHost& host, std::string_view notation);

}  // namespace kerbwise::testing
