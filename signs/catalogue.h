#pragma once

// The sign catalogue: the signs by index, each with the letter that answers it in a test,
// its name and the routine that draws its picture. The one place these facts live; drawing,
// the quiz flow, the export and the tests all read them from here.

#include <array>
#include <string_view>

#include "signs/pictures.h"

namespace kerbwise {

// Draws a sign's picture on a page that has just been cleared.
using PictureRoutine = void (*)(Painter&);

struct SignEntry {
  int index;
  char answer_letter;
  std::string_view name;
  PictureRoutine picture;
};

// One row a sign; the count of signs is the count of rows. The build reads the rows too, for
// the count and the last letter in the manual and the metadata: keep each row on a line of its
// own, as "{index, 'letter', ".
inline constexpr auto kSignCatalogue = std::to_array<SignEntry>({
    {1, 'A', "SCHOOL ZONE", pictures::school_zone},
    {2, 'B', "RAILROAD", pictures::railroad},
    {3, 'C', "NO PASSING", pictures::no_passing},
    {4, 'D', "YIELD", pictures::yield},
    {5, 'E', "STOP", pictures::stop},
    {6, 'F', "HAZARD", pictures::hazard},
    {7, 'G', "NO RIGHT TURN", pictures::no_right_turn},
    {8, 'H', "NO U-TURN", pictures::no_u_turn},
    {9, 'I', "CROSSWALK", pictures::crosswalk},
    {10, 'J', "DOWNGRADE", pictures::downgrade},
    {11, 'K', "MERGE", pictures::merge},
    {12, 'L', "SLOW VEHICLE", pictures::slow_vehicle},
    {13, 'M', "CROSSROAD", pictures::crossroad},
    {14, 'N', "DO NOT ENTER", pictures::do_not_enter},
    {15, 'O', "TRAFFIC LIGHT", pictures::traffic_light},
    {16, 'P', "ROAD CURVES TO RIGHT", pictures::road_curves_to_right},
    {17, 'Q', "CONSTRUCTION", pictures::construction},
    {18, 'R', "SIDE ROAD", pictures::side_road},
    {19, 'S', "SERVICES OR FACILITIES", pictures::services_or_facilities},
    {20, 'T', "DISTANCE OR DIRECTION", pictures::distance_or_direction},
    {21, 'U', "GUIDE", pictures::guide},
    {22, 'V', "DETOUR", pictures::detour},
});

inline constexpr int kSignCount = static_cast<int>(kSignCatalogue.size());

// Entry n of the table is sign n + 1, and the letters run from "A" on without a gap: the
// answer list prints them in that order and a test answer is read back by them. Every sign
// has a name. (A row without its picture routine is a missing initializer, which the build's
// warnings refuse.)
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

// The entry of sign 1 to kSignCount.
constexpr const SignEntry& sign_entry(int sign_index) {
  return kSignCatalogue[static_cast<std::size_t>(sign_index - 1)];
}

// "A" for sign 1, "B" for sign 2 and so on; test mode also takes the lower-case letter.
constexpr char answer_letter(int sign_index) {
  return sign_entry(sign_index).answer_letter;
}

constexpr std::string_view sign_name(int sign_index) {
  return sign_entry(sign_index).name;
}

}  // namespace kerbwise
