#pragma once

// The sign catalogue: the 22 signs by index, with the letter that answers each one in a test
// and its name. The one place these facts live; the pictures, the quiz flow, the export and
// the tests all read them from here. Standard library only.

#include <array>
#include <string_view>

namespace kerbwise {

inline constexpr int kSignCount = 22;

struct SignEntry {
  int index;
  char answer_letter;
  std::string_view name;
};

inline constexpr std::array<SignEntry, kSignCount> kSignCatalogue = {{
    {1, 'A', "SCHOOL ZONE"},
    {2, 'B', "RAILROAD"},
    {3, 'C', "NO PASSING"},
    {4, 'D', "YIELD"},
    {5, 'E', "STOP"},
    {6, 'F', "HAZARD"},
    {7, 'G', "NO RIGHT TURN"},
    {8, 'H', "NO U-TURN"},
    {9, 'I', "CROSSWALK"},
    {10, 'J', "DOWNGRADE"},
    {11, 'K', "MERGE"},
    {12, 'L', "SLOW VEHICLE"},
    {13, 'M', "CROSSROAD"},
    {14, 'N', "DO NOT ENTER"},
    {15, 'O', "TRAFFIC LIGHT"},
    {16, 'P', "ROAD CURVES TO RIGHT"},
    {17, 'Q', "CONSTRUCTION"},
    {18, 'R', "SIDE ROAD"},
    {19, 'S', "SERVICES OR FACILITIES"},
    {20, 'T', "DISTANCE OR DIRECTION"},
    {21, 'U', "GUIDE"},
    {22, 'V', "DETOUR"},
}};

// Entry n of the table is sign n + 1, and the letters run from "A" on without a gap: the
// answer list prints them in that order and a test answer is read back by them.
constexpr bool catalogue_is_in_order() {
  for (int i = 0; i < kSignCount; ++i) {
    const SignEntry& entry = kSignCatalogue[static_cast<std::size_t>(i)];
    if (entry.index != i + 1 || entry.answer_letter != 'A' + i || entry.name.empty()) {
      return false;
    }
  }
  return true;
}
static_assert(catalogue_is_in_order());

// The entry of sign 1 to 22.
constexpr const SignEntry& sign_entry(int sign_index) {
  return kSignCatalogue[static_cast<std::size_t>(sign_index - 1)];
}

// "A" for sign 1 to "V" for sign 22; test mode also takes the lower-case letter.
constexpr char answer_letter(int sign_index) {
  return sign_entry(sign_index).answer_letter;
}

constexpr std::string_view sign_name(int sign_index) {
  return sign_entry(sign_index).name;
}

}  // namespace kerbwise
