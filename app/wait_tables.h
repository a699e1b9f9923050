#pragma once

// The tables of the trainer's waits: at each, the keys it takes, as the host hears of them, and
// what taking each does. The trainer reads them to offer a wait and to act on its key; the key
// help is held to them.

#include <string_view>

#include "platform/key_text.h"
#include "platform/wait_hint.h"

namespace kerbwise {

// One row of a wait's table: the choice as the host hears of it, and what taking it does. The
// hint of the wait is made from its rows, and the wait's key handling reads the same rows.
struct WaitRow {
  enum class Act { take_test, take_review, quit, restart, answer };
  WaitHint::Choice choice;
  Act act = Act::answer;
};

namespace wait_tables {

inline constexpr char kEscText[] = {key::esc, '\0'};
inline constexpr std::string_view kEscKey(kEscText, 1);

// The menu: T, R or Q.
inline constexpr WaitRow kMenuRows[] = {
    {{"T", "Test"}, WaitRow::Act::take_test},
    {{"R", "Review"}, WaitRow::Act::take_review},
    {{"Q", "Quit", 0, WaitHint::Effect::ends_program}, WaitRow::Act::quit}};
// Esc, at the answer list of a test (after the letters, which the list makes from the
// catalogue as it prints) and at a review's slide.
inline constexpr WaitRow kEscRow{{kEscKey, "Esc", 0, WaitHint::Effect::throws_work_away},
                                 WaitRow::Act::restart};
inline constexpr WaitRow kReviewRows[] = {kEscRow};
// Try Again: Y or N.
inline constexpr WaitRow kTryAgainRows[] = {
    {{"Y", "Yes"}, WaitRow::Act::restart},
    {{"N", "No", 0, WaitHint::Effect::ends_program}, WaitRow::Act::quit}};

}  // namespace wait_tables
}  // namespace kerbwise
