/*
 * Answers a host's questions about the current wait: which choice a key takes, whether the key
 * matters now, and what words describe the state. Key questions go through acts_on, which settles
 * the empty key and F2 first and then decides by the wait's kind, using choice_for where there is
 * a fixed set of choices. The names and progress words are built from the values alone and share
 * no state.
 */
#include "platform/wait_hint.h"

#include <array>
#include <cstddef>

#include "platform/key_text.h"
#include "platform/line_editor.h"

namespace kerbwise {

namespace {

template <typename Enum, std::size_t size>
std::string_view name_in(const std::array<std::string_view, size>& names, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  // A value outside the table, such as one cast from a stray integer, gives an empty name instead
  // of a read past the end.
  return index < names.size() ? names[index] : std::string_view{};
}

constexpr std::array<std::string_view, 6> kKindNames = {"none",    "menu",   "line",
                                                        "answers", "review", "try-again"};
constexpr std::array<std::string_view, 10> kSceneNames = {
    "banner", "menu", "name", "sign", "answers", "right", "missed", "result", "slide", "ended"};
constexpr std::array<std::string_view, 3> kEffectNames = {"none", "throws-work-away",
                                                          "ends-program"};
// Each table is indexed by enumerator value, so its order must follow the enum. These checks
// compare sizes with the last enumerator named here: they catch a missing name, but not two
// swapped ones or an enumerator added after that last one.
static_assert(kKindNames.size() == static_cast<std::size_t>(WaitHint::Kind::try_again) + 1);
static_assert(kSceneNames.size() == static_cast<std::size_t>(WaitHint::Scene::ended) + 1);
static_assert(kEffectNames.size() == static_cast<std::size_t>(WaitHint::Effect::ends_program) + 1);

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
    // Only a capital letter key also matches its small form: for key "T", 't' is 84 - 65 + 97 =
    // 116. Other keys, Esc among them, must match exactly. The result points into the choices
    // span, so it lasts no longer than the array behind it.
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
  return name_in(kKindNames, kind);
}

std::string_view name_of(WaitHint::Scene scene) {
  return name_in(kSceneNames, scene);
}

std::string_view name_of(WaitHint::Effect effect) {
  return name_in(kEffectNames, effect);
}

}  // namespace kerbwise
