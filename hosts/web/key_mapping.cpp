#include "hosts/web/key_mapping.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "hosts/pc/cp437.h"
#include "hosts/pc/pc_keys.h"

namespace kerbwise {

namespace {

// The PC key each key that types no character stands for, by its KeyboardEvent.key name. The
// browser already names the keypad's Enter "Enter", and its cursor keys when Num Lock is off.
// clang-format off
constexpr auto kPcKeys = std::to_array<std::pair<std::string_view, PcKey>>({
    {"Enter",       PcKey::enter},
    {"Escape",      PcKey::esc},
    {"Backspace",   PcKey::backspace},
    {"Tab",         PcKey::tab},
    {"F1",          PcKey::f1},
    {"F2",          PcKey::f2},
    {"F3",          PcKey::f3},
    {"F4",          PcKey::f4},
    {"F5",          PcKey::f5},
    {"F6",          PcKey::f6},
    {"F7",          PcKey::f7},
    {"F8",          PcKey::f8},
    {"F9",          PcKey::f9},
    {"F10",         PcKey::f10},
    {"F11",         PcKey::f11},
    {"F12",         PcKey::f12},
    {"Home",        PcKey::home},
    {"ArrowUp",     PcKey::up},
    {"PageUp",      PcKey::page_up},
    {"ArrowLeft",   PcKey::left},
    {"ArrowRight",  PcKey::right},
    {"End",         PcKey::end},
    {"ArrowDown",   PcKey::down},
    {"PageDown",    PcKey::page_down},
    {"Insert",      PcKey::insert},
    {"Delete",      PcKey::del},
});
// clang-format on

BrowserKeyMeaning meaning_of(KeyText key, const WaitHint& wait) {
  const BrowserDefault browser_default =
      wait.acts_on(key) ? BrowserDefault::prevent : BrowserDefault::keep;
  return {BrowserKeyMeaning::Kind::key, std::move(key), browser_default};
}

BrowserKeyMeaning meaning_of_code(int code, const WaitHint& wait) {
  return meaning_of(KeyText(1, static_cast<char>(code)), wait);
}

std::optional<PcKey> key_without_text(std::string_view name) {
  for (const auto& [browser_name, pc_key] : kPcKeys) {
    if (name == browser_name) return pc_key;
  }
  return std::nullopt;
}

// The one character `key` names, if it names a single character.
std::optional<char32_t> single_character(std::string_view key) {
  const std::u32string characters = decode_utf8(key);
  if (characters.size() != 1) return std::nullopt;
  return characters[0];
}

// The letter of a letter key in the user's layout; by position where the layout has no Latin
// letter there.
std::optional<int> letter_index(const BrowserKey& press) {
  if (const std::optional<char32_t> character = single_character(press.key)) {
    if (*character >= U'a' && *character <= U'z') return static_cast<int>(*character - U'a');
    if (*character >= U'A' && *character <= U'Z') return static_cast<int>(*character - U'A');
  }
  if (press.code.size() == 4 && press.code.starts_with("Key") && press.code[3] >= 'A' &&
      press.code[3] <= 'Z') {
    return press.code[3] - 'A';
  }
  return std::nullopt;
}

// The top row by position: 0 to 11 for the keys 1 to 9, 0, minus and equals.
std::optional<int> top_row_position(std::string_view code) {
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5] == '0' ? 9 : code[5] - '1';
  }
  if (code == "Minus") return 10;
  if (code == "Equal") return 11;
  return std::nullopt;
}

}  // namespace

BrowserKeyMeaning map_browser_key(const BrowserKey& press, const WaitHint& wait) {
  namespace held = browser_modifier;
  if ((press.modifiers & held::meta) != 0) return {};
  const std::optional<char32_t> character = single_character(press.key);
  const bool ascii = character && *character >= 0x20 && *character <= 0x7E;
  const PcKeyMeaning meaning = pc_key_meaning({
      .key = key_without_text(press.key),
      .letter = letter_index(press),
      .top_row = top_row_position(press.code),
      .character = ascii ? static_cast<char>(*character) : '\0',
      .held = {.shift = (press.modifiers & held::shift) != 0,
               .ctrl = (press.modifiers & held::ctrl) != 0,
               .alt = (press.modifiers & held::alt) != 0},
      // AltGr reaches the page as Ctrl and Alt on some systems; it only shifts the layout.
      .alt_graph = (press.modifiers & held::alt_graph) != 0,
  });
  switch (meaning.kind) {
    case PcKeyMeaning::Kind::none:
      return {};
    case PcKeyMeaning::Kind::key:
      return meaning_of(meaning.key, wait);
    case PcKeyMeaning::Kind::toggle_fullscreen:
      return {BrowserKeyMeaning::Kind::toggle_fullscreen, {}, BrowserDefault::prevent};
    case PcKeyMeaning::Kind::character:
      break;
  }

  // Anything else that names one character types it; longer names ("Shift", "Dead",
  // "Unidentified", "Process") are keys without a character of their own.
  if (!character) return {};
  if (const std::optional<unsigned char> code = cp437_from_unicode(*character)) {
    return meaning_of_code(*code, wait);
  }
  return {BrowserKeyMeaning::Kind::dropped, {}, BrowserDefault::prevent};
}

std::string browser_key_name(std::string_view key_text) {
  for (const auto& [browser_name, pc_key] : kPcKeys) {
    if (pc_key_text(pc_key, ShiftState::plain) == key_text) return std::string(browser_name);
  }
  if (key_text.size() == 1 && key_text[0] >= 0x20 && key_text[0] <= 0x7E) {
    return std::string(key_text);
  }
  return {};
}

TypedText map_browser_text(std::string_view utf8) {
  return typed_keys(utf8);
}

}  // namespace kerbwise
