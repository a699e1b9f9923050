#include "app/state.h"

#include <array>

namespace kerbwise {

namespace {

constexpr std::array<std::string_view, 4> kNameRecords = {
    " SCHOOL ZONE,RAILROAD,NO PASSING,YIELD,STOP,HAZARD,NO RIGHT TURN",
    " NO U-TURN,CROSSWALK,DOWNGRADE,MERGE,SLOW VEHICLE",
    " CROSSROAD,DO NOT ENTER,TRAFFIC LIGHT,ROAD CURVES TO RIGHT,CONSTRUCTION",
    " SIDE ROAD,SERVICES OR FACILITIES,DISTANCE OR DIRECTION,GUIDE,DETOUR",
};

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// The next item of the name text: leading blanks skipped, up to a comma or the end of the
// record, trailing blanks dropped. Empty past the last record.
constexpr std::string_view next_name(NameTextPosition& position) {
  while (position.record < kNameRecords.size()) {
    const std::string_view record = kNameRecords[position.record];
    while (position.offset < record.size() && is_blank(record[position.offset])) {
      ++position.offset;
    }
    if (position.offset == record.size()) {
      ++position.record;
      position.offset = 0;
      continue;
    }
    const std::size_t comma = record.find(',', position.offset);
    const std::size_t end = comma == std::string_view::npos ? record.size() : comma;
    std::string_view name = record.substr(position.offset, end - position.offset);
    while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
    if (comma == std::string_view::npos) {
      ++position.record;
      position.offset = 0;
    } else {
      position.offset = comma + 1;
    }
    return name;
  }
  return {};
}

// The screens show the names the start-up reads from the text; the export and the tests know
// them from the catalogue. Both are the same names in the same order, and nothing is left.
constexpr bool name_text_is_the_catalogue() {
  NameTextPosition position;
  for (const SignEntry& sign : kSignCatalogue) {
    if (next_name(position) != sign.name) return false;
  }
  return next_name(position).empty();
}
static_assert(name_text_is_the_catalogue(),
              "the built-in name text and the sign catalogue name different signs");

}  // namespace

void load_sign_table(State& state) {
  for (int index = 1; index <= kSignCount; ++index) {
    state.SignTable[index] = std::string(next_name(state.name_position));
  }
}

}  // namespace kerbwise
