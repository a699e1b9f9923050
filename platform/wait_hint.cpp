/*
 * Answers a host's questions about the current wait: progress as text, whether a key has an
 * effect, and the names of the enum values. The key question is settled by the kind of wait and,
 * where only listed keys count, by a search of the choices. Names come from tables checked at
 * compile time, so a lookup is plain indexing. Nothing here changes the hint or keeps state
 * between calls.
 */
#include "platform/wait_hint.h"

#include <array>
#include <cstddef>

#include "platform/key_text.h"
#include "platform/line_editor.h"

namespace kerbwise {

namespace {

// Each value beside the name the page gets for it, in the enum's order: the name is found by
// the value, and a table whose values are out of that order does not compile.
template <typename Enum>
struct Named {
  Enum value;
  std::string_view name;
};

// With `line` (2) placed at index 1, the comparison fails. A table with too few rows fails too, as
// its missing entries are zero-filled and 0 matches only index 0.
template <typename Enum, std::size_t size>
constexpr bool in_enum_order(const std::array<Named<Enum>, size>& names) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<std::size_t>(names[i].value) != i) return false;
  }
  return true;
}

// A value outside the table gives an empty name; a negative one becomes a huge index and ends
// there too.
template <typename Enum, std::size_t size>
std::string_view name_in(const std::array<Named<Enum>, size>& names, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return index < names.size() ? names[index].name : std::string_view{};
}

using Kind = WaitHint::Kind;
using Scene = WaitHint::Scene;
using Effect = WaitHint::Effect;

constexpr std::array<Named<Kind>, 6> kKindNames = {{{Kind::none, "none"},
                                                    {Kind::menu, "menu"},
                                                    {Kind::line, "line"},
                                                    {Kind::answers, "answers"},
                                                    {Kind::review, "review"},
                                                    {Kind::try_again, "try-again"}}};
constexpr std::array<Named<Scene>, 10> kSceneNames = {{{Scene::banner, "banner"},
                                                       {Scene::menu, "menu"},
                                                       {Scene::name, "name"},
                                                       {Scene::sign, "sign"},
                                                       {Scene::answers, "answers"},
                                                       {Scene::right, "right"},
                                                       {Scene::missed, "missed"},
                                                       {Scene::result, "result"},
                                                       {Scene::slide, "slide"},
                                                       {Scene::ended, "ended"}}};
constexpr std::array<Named<Effect>, 3> kEffectNames = {
    {{Effect::none, "none"},
     {Effect::throws_work_away, "throws-work-away"},
     {Effect::ends_program, "ends-program"}}};
// The size is measured against the last enumerator named here, so an enumerator added after it
// needs a new row and a change to this line.
static_assert(in_enum_order(kKindNames) &&
              kKindNames.size() == static_cast<std::size_t>(Kind::try_again) + 1);
static_assert(in_enum_order(kSceneNames) &&
              kSceneNames.size() == static_cast<std::size_t>(Scene::ended) + 1);
static_assert(in_enum_order(kEffectNames) &&
              kEffectNames.size() == static_cast<std::size_t>(Effect::ends_program) + 1);

bool is_upper_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

// Only exactly 1 takes the singular: 0 gives "0 tries".
std::string count_of(int count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

}  // namespace

std::string progress_text(const Progress& progress) {
  if (const auto* test = std::get_if<TestProgress>(&progress)) {
    std::string text = std::to_string(test->right);
    text += " of ";
    text += std::to_string(test->goal);
    // The escaped bytes are a middle dot in UTF-8; the space after them ends the hex escape.
    text += " right \xC2\xB7 ";
    text += count_of(test->tries, "try", "tries");
    return text;
  }
  if (const auto* review = std::get_if<ReviewProgress>(&progress)) {
    std::string text = "Sign ";
    text += std::to_string(review->slide);
    text += " of ";
    text += std::to_string(review->slides);
    return text;
  }
  return {};
}

// The first match wins. The result points into the array behind `choices`, so it is valid only as
// long as that array.
const WaitHint::Choice* WaitHint::choice_for(std::string_view key_text) const {
  for (const Choice& choice : choices) {
    if (key_text == choice.key) return &choice;
    // An upper-case key also takes its lower-case form: for "T", 84 - 65 + 97 = 116, which is 't'.
    // A longer key text must match exactly.
    if (key_text.size() == 1 && choice.key.size() == 1 && is_upper_letter(choice.key[0]) &&
        key_text[0] == choice.key[0] - 'A' + 'a') {
      return &choice;
    }
  }
  return nullptr;
}

bool WaitHint::acts_on(std::string_view key_text) const {
  // Without this, an empty text would count as acted on at a pause or the answers.
  if (key_text.empty()) return false;
  // The F2 trap quits from every wait.
  if (is_f2(key_text)) return true;
  switch (kind) {
    case Kind::none:
      // The type-ahead buffer keeps the key for the next wait that reads one.
    case Kind::answers:
      // Every key is an answer: one that is no letter of the list is a wrong one.
      return true;
    // The editor is a temporary, so asking it leaves the line being typed untouched.
    case Kind::line:
      // The editing keys, asked of the editor itself; a fresh line refuses none of them.
      return LineEditor().press(key_text) != LineEditor::Outcome::ignored;
    case Kind::menu:
    case Kind::review:
    case Kind::try_again:
      return choice_for(key_text) != nullptr;
  }
  // Reached only by a value that is no enumerator, since each case above returns.
  return false;
}

// The view refers to a string literal, so the caller may keep it.
std::string_view name_of(WaitHint::Kind kind) {
  return name_in(kKindNames, kind);
}

std::string_view name_of(WaitHint::Scene scene) {
  return name_in(kSceneNames, scene);
}

std::string_view name_of(WaitHint::Effect effect) {
  return name_in(kEffectNames, effect);
}

}  // namespace kerbwise
