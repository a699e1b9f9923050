#pragma once

// The whole state of the trainer, and the built-in sign names it loads at every start. The
// names are read from a text of records, as the screens show them, with a read position that
// a restart begins again; the sign catalogue holds the same names, checked as it compiles.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/key_text.h"
#include "signs/catalogue.h"

namespace kerbwise {

// Where the next sign name starts in the built-in name text.
struct NameTextPosition {
  std::size_t record = 0;
  std::size_t offset = 0;
  friend bool operator==(const NameTextPosition&, const NameTextPosition&) = default;
};

// Everything a restart throws away. Tables are indexed by sign index 1 to 22; entry 0 is unused.
struct State {
  std::array<std::string, kSignCount + 1> SignTable;
  std::array<bool, kSignCount + 1> answered{};
  int right_count = 0;
  int miss_count = 0;
  int current_sign = 0;
  std::string player_name;
  KeyText reply_key;
  int review_index = 0;
  NameTextPosition name_position;

  friend bool operator==(const State&, const State&) = default;
};

// Fills entries 1 to 22 of `SignTable`, reading on from the state's name text position.
void load_sign_table(State& state);

}  // namespace kerbwise
