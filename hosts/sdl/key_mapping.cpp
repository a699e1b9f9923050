#include "hosts/sdl/key_mapping.h"

#include <SDL_keyboard.h>

#include <array>
#include <optional>
#include <utility>

#include "hosts/pc/cp437.h"
#include "hosts/pc/pc_keys.h"

namespace kerbwise {

namespace {

// AltGr is not Alt for the characters it types, such as "@" and "{". X11 reports it as the
// right Alt (or as Mode), Windows as left Ctrl plus right Alt.
bool altgr_held(std::uint16_t modifiers) {
  return (modifiers & (KMOD_RALT | KMOD_MODE)) != 0 && (modifiers & KMOD_LALT) == 0;
}

HeldShifts held_shifts(std::uint16_t modifiers) {
  return {.shift = (modifiers & KMOD_SHIFT) != 0,
          .ctrl = (modifiers & KMOD_CTRL) != 0,
          .alt = (modifiers & KMOD_ALT) != 0};
}

// The PC key each key that types no character stands for.
constexpr auto kPcKeys = std::to_array<std::pair<SDL_Keycode, PcKey>>({
    {SDLK_RETURN, PcKey::enter},
    {SDLK_KP_ENTER, PcKey::enter},
    {SDLK_ESCAPE, PcKey::esc},
    {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_TAB, PcKey::tab},
    {SDLK_F1, PcKey::f1},
    {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},
    {SDLK_F4, PcKey::f4},
    {SDLK_F5, PcKey::f5},
    {SDLK_F6, PcKey::f6},
    {SDLK_F7, PcKey::f7},
    {SDLK_F8, PcKey::f8},
    {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},
    {SDLK_F11, PcKey::f11},
    {SDLK_F12, PcKey::f12},
    {SDLK_HOME, PcKey::home},
    {SDLK_UP, PcKey::up},
    {SDLK_PAGEUP, PcKey::page_up},
    {SDLK_LEFT, PcKey::left},
    {SDLK_RIGHT, PcKey::right},
    {SDLK_END, PcKey::end},
    {SDLK_DOWN, PcKey::down},
    {SDLK_PAGEDOWN, PcKey::page_down},
    {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::del},
});

// With Num Lock off the keypad is a second set of cursor keys; with it on, it types digits.
constexpr auto kKeypadCursorKeys = std::to_array<std::pair<SDL_Keycode, PcKey>>({
    {SDLK_KP_7, PcKey::home},
    {SDLK_KP_8, PcKey::up},
    {SDLK_KP_9, PcKey::page_up},
    {SDLK_KP_4, PcKey::left},
    {SDLK_KP_6, PcKey::right},
    {SDLK_KP_1, PcKey::end},
    {SDLK_KP_2, PcKey::down},
    {SDLK_KP_3, PcKey::page_down},
    {SDLK_KP_0, PcKey::insert},
    {SDLK_KP_PERIOD, PcKey::del},
});

std::optional<PcKey> key_without_text(SDL_Keycode keycode, std::uint16_t modifiers) {
  if ((modifiers & KMOD_NUM) == 0) {
    for (const auto& [keypad, pc_key] : kKeypadCursorKeys) {
      if (keycode == keypad) return pc_key;
    }
  }
  for (const auto& [sdl_key, pc_key] : kPcKeys) {
    if (keycode == sdl_key) return pc_key;
  }
  return std::nullopt;
}

// The letter of a letter key in the user's layout; by position where the layout has no Latin
// letter there.
std::optional<int> letter_index(const KeyPress& press) {
  if (press.keycode >= SDLK_a && press.keycode <= SDLK_z) return press.keycode - SDLK_a;
  if (press.scancode >= SDL_SCANCODE_A && press.scancode <= SDL_SCANCODE_Z &&
      (press.keycode < 0x20 || press.keycode > 0x7E)) {
    return press.scancode - SDL_SCANCODE_A;
  }
  return std::nullopt;
}

// The top row by position: 0 to 11 for the keys 1 to 9, 0, minus and equals.
std::optional<int> top_row_position(std::int32_t scancode) {
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return scancode - SDL_SCANCODE_1;
  if (scancode == SDL_SCANCODE_MINUS) return 10;
  if (scancode == SDL_SCANCODE_EQUALS) return 11;
  return std::nullopt;
}

}  // namespace

KeyMeaning map_key_press(const KeyPress& press) {
  const bool ascii = press.keycode >= 0x20 && press.keycode <= 0x7E;
  const PcKeyMeaning meaning = pc_key_meaning({
      .key = key_without_text(press.keycode, press.modifiers),
      .letter = letter_index(press),
      .top_row = top_row_position(press.scancode),
      .character = ascii ? static_cast<char>(press.keycode) : '\0',
      .held = held_shifts(press.modifiers),
      .alt_graph = altgr_held(press.modifiers),
  });
  switch (meaning.kind) {
    case PcKeyMeaning::Kind::key:
      return {KeyMeaning::Kind::key, meaning.key};
    case PcKeyMeaning::Kind::toggle_fullscreen:
      return {KeyMeaning::Kind::toggle_fullscreen, {}};
    case PcKeyMeaning::Kind::none:
    case PcKeyMeaning::Kind::character:  // its character comes as text
      return {};
  }
  return {};
}

TypedText map_typed_text(std::string_view utf8, std::uint16_t modifiers) {
  if (character_key_taken(held_shifts(modifiers), altgr_held(modifiers))) return {};
  return typed_keys(utf8);
}

}  // namespace kerbwise
