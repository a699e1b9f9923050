#include "platform/wait_hint.h"

#include <array>
#include <cstddef>

#include "platform/key_text.h"
#include "platform/line_editor.h"

namespace kerbwise {

namespace {

// Each value beside the name the page gets for it, in the enum's order: a table whose values
// are out of that order does not compile. Only the names are kept for the program to look up
// by the value.
template <typename Enum>
struct Named {
  Enum value;
  std::string_view name;
};

template <typename Enum, std::size_t size>
constexpr bool in_enum_order(const std::array<Named<Enum>, size>& named, Enum last) {
  if (static_cast<std::size_t>(last) + 1 != size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<std::size_t>(named[i].value) != i) return false;
  }
  return true;
}

template <typename Enum, std::size_t size>
constexpr std::array<std::string_view, size> names_of(const std::array<Named<Enum>, size>& named) {
  std::array<std::string_view, size> names{};
  for (std::size_t i = 0; i < size; ++i) names[i] = named[i].name;
  return names;
}

template <std::size_t size>
std::string_view name_in(const std::array<std::string_view, size>& names, std::size_t index) {
  return index < names.size() ? names[index] : std::string_view{};
}

using Kind = WaitHint::Kind;
using Scene = WaitHint::Scene;
using Effect = WaitHint::Effect;

constexpr std::array<Named<Kind>, 6> kKinds = {{{Kind::none, "none"},
                                                {Kind::menu, "menu"},
                                                {Kind::line, "line"},
                                                {Kind::answers, "answers"},
                                                {Kind::review, "review"},
                                                {Kind::try_again, "try-again"}}};
constexpr std::array<Named<Scene>, 10> kScenes = {{{Scene::banner, "banner"},
                                                   {Scene::menu, "menu"},
                                                   {Scene::name, "name"},
                                                   {Scene::sign, "sign"},
                                                   {Scene::answers, "answers"},
                                                   {Scene::right, "right"},
                                                   {Scene::missed, "missed"},
                                                   {Scene::result, "result"},
                                                   {Scene::slide, "slide"},
                                                   {Scene::ended, "ended"}}};
constexpr std::array<Named<Effect>, 3> kEffects = {{{Effect::none, "none"},
                                                    {Effect::throws_work_away, "throws-work-away"},
                                                    {Effect::ends_program, "ends-program"}}};
static_assert(in_enum_order(kKinds, Kind::try_again));
static_assert(in_enum_order(kScenes, Scene::ended));
static_assert(in_enum_order(kEffects, Effect::ends_program));
constexpr auto kKindNames = names_of(kKinds);
constexpr auto kSceneNames = names_of(kScenes);
constexpr auto kEffectNames = names_of(kEffects);

bool is_upper_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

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

const WaitHint::Choice* WaitHint::choice_for(std::string_view key_text) const {
  for (const Choice& choice : choices) {
    if (key_text == choice.key) return &choice;
    if (key_text.size() == 1 && choice.key.size() == 1 && is_upper_letter(choice.key[0]) &&
        key_text[0] == choice.key[0] - 'A' + 'a') {
      return &choice;
    }
  }
  return nullptr;
}

bool WaitHint::acts_on(std::string_view key_text) const {
  if (key_text.empty()) return false;
  // The F2 trap quits from every wait.
  if (is_f2(key_text)) return true;
  switch (kind) {
    case Kind::none:
      // The type-ahead buffer keeps the key for the next wait that reads one.
    case Kind::answers:
      // Every key is an answer: one that is no letter of the list is a wrong one.
      return true;
    case Kind::line:
      // The editing keys, asked of the editor itself; a fresh line refuses none of them.
      return LineEditor().press(key_text) != LineEditor::Outcome::ignored;
    case Kind::menu:
    case Kind::review:
    case Kind::try_again:
      return choice_for(key_text) != nullptr;
  }
  return false;
}

std::string_view name_of(WaitHint::Kind kind) {
  return name_in(kKindNames, static_cast<std::size_t>(kind));
}

std::string_view name_of(WaitHint::Scene scene) {
  return name_in(kSceneNames, static_cast<std::size_t>(scene));
}

std::string_view name_of(WaitHint::Effect effect) {
  return name_in(kEffectNames, static_cast<std::size_t>(effect));
}

}  // namespace kerbwise
