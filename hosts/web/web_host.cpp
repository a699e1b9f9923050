#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "hosts/web/key_mapping.h"
#include "platform/screen.h"

// The page's side (web/bridge.js) is `Module.page`. Only `kerbwise_web_wait` may sleep: it is
// the one import listed for Asyncify.

// clang-format off
EM_JS(void, kerbwise_web_present, (const std::uint8_t* rgba, int width, int height), {
  Module.page.present(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});

EM_ASYNC_JS(void, kerbwise_web_wait, (double timeout_ms), {
  await Module.page.wait(timeout_ms);
});

EM_JS(double, kerbwise_web_now_ms, (), {
  return performance.now();
});

EM_JS(double, kerbwise_web_seconds_since_midnight, (), {
  const time = new Date();
  return time.getHours() * 3600 + time.getMinutes() * 60 + time.getSeconds() +
         time.getMilliseconds() / 1000;
});

EM_JS(void, kerbwise_web_beep, (), {
  Module.page.beep();
});

EM_JS(void, kerbwise_web_finished, (), {
  Module.page.finished();
});

// The wait hint, one choice at a time: the page shows those keys until the next hint.
EM_JS(void, kerbwise_web_hint_begin, (int kind), {
  Module.page.hintBegin(kind);
});

EM_JS(void, kerbwise_web_hint_choice, (int code, int extended, const char* label,
                                       int label_size, int row, int effect), {
  Module.page.hintChoice(code, extended !== 0, UTF8ToString(label, label_size), row, effect);
});

EM_JS(void, kerbwise_web_hint_end, (), {
  Module.page.hintEnd();
});
// clang-format on

namespace kerbwise {

void WebHost::present(const Image& image) {
  rgba_.resize(image.pixels.size() * 4);
  std::size_t at = 0;
  for (const std::uint8_t colour : image.pixels) {
    const Rgb rgb = kPalette[colour & 0x0F];
    rgba_[at++] = rgb.r;
    rgba_[at++] = rgb.g;
    rgba_[at++] = rgb.b;
    rgba_[at++] = 0xFF;
  }
  kerbwise_web_present(rgba_.data(), image.width, image.height);
}

std::optional<InputEvent> WebHost::wait_for_input(std::optional<HostTime> deadline) {
  for (;;) {
    if (held_since_) {
      kerbwise_web_wait(-1.0);  // until the hold ends: the page wakes the trainer then
      continue;
    }
    if (!pending_.empty()) {
      InputEvent event = std::move(pending_.front());
      pending_.pop_front();
      return event;
    }
    const HostTime time = now();
    if (deadline && *deadline <= time) return std::nullopt;
    // The page's timers never fire early by more than their rounding, and the loop sleeps
    // again for whatever is left, so a pause ends on its deadline.
    const double timeout_ms =
        deadline ? std::ceil(static_cast<double>((*deadline - time).count()) / 1000.0) : -1.0;
    kerbwise_web_wait(timeout_ms);
  }
}

HostTime WebHost::page_now() const {
  return HostTime(std::llround(kerbwise_web_now_ms() * 1000.0));
}

HostTime WebHost::now() const {
  return HostTime((held_since_ ? *held_since_ : page_now()) - held_for_);
}

void WebHost::hold(bool held) {
  if (held && !held_since_) {
    held_since_ = page_now();
  } else if (!held && held_since_) {
    held_for_ += page_now() - *held_since_;
    held_since_.reset();
  }
}

double WebHost::seconds_since_midnight() const {
  return kerbwise_web_seconds_since_midnight();
}

void WebHost::beep() {
  kerbwise_web_beep();
}

void WebHost::hint_wait(const WaitHint& hint) {
  kerbwise_web_hint_begin(static_cast<int>(hint.kind));
  for (const WaitHint::Choice& choice : hint.choices) {
    const bool extended = choice.key.size() == 2 && choice.key[0] == '\0';
    const int code = static_cast<unsigned char>(choice.key[extended ? 1 : 0]);
    kerbwise_web_hint_choice(code, extended ? 1 : 0, choice.label.data(),
                             static_cast<int>(choice.label.size()), choice.row,
                             static_cast<int>(choice.effect));
  }
  kerbwise_web_hint_end();
}

void WebHost::finished() {
  kerbwise_web_finished();
}

WebHost& web_host() {
  static WebHost host;
  return host;
}

}  // namespace kerbwise

namespace {

constexpr int kPreventDefault = 1;
constexpr int kToggleFullscreen = 2;

}  // namespace

namespace {

// Where the page writes the texts it passes to the calls below: a key's name and code, or a
// typed text, each cut to fit. Key names and codes are short; a longer one is no key of the
// trainer's, and cut short it still names none.
std::array<char, 1024> page_texts{};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* kerbwise_web_texts() {
  return page_texts.data();
}

// The page's key handler, with KeyboardEvent.key, KeyboardEvent.code (both UTF-8) and the
// modifier bits of browser_modifier: queues the key text for the trainer and tells the page
// whether the browser may still act on the key (bit 0 clear) and whether to switch full screen
// (bit 1).
extern "C" EMSCRIPTEN_KEEPALIVE int kerbwise_web_key(const char* key, const char* code,
                                                     int modifiers) {
  using namespace kerbwise;
  const BrowserKeyMeaning meaning =
      map_browser_key({key, code, static_cast<std::uint8_t>(modifiers)});
  int result = meaning.browser_default == BrowserDefault::prevent ? kPreventDefault : 0;
  switch (meaning.kind) {
    case BrowserKeyMeaning::Kind::key:
      web_host().queue(InputEvent::key_text(meaning.key));
      break;
    case BrowserKeyMeaning::Kind::dropped:
      web_host().beep();
      break;
    case BrowserKeyMeaning::Kind::toggle_fullscreen:
      result |= kToggleFullscreen;
      break;
    case BrowserKeyMeaning::Kind::none:
      break;
  }
  return result;
}

// The page's text field, with what a phone's own keyboard or an input method typed (UTF-8).
extern "C" EMSCRIPTEN_KEEPALIVE void kerbwise_web_text(const char* text) {
  using namespace kerbwise;
  TypedText typed = map_browser_text(text);
  for (KeyText& key : typed.keys) web_host().queue(InputEvent::key_text(std::move(key)));
  if (typed.dropped > 0) web_host().beep();
}

// The page's help is open (1) or closed again (0).
extern "C" EMSCRIPTEN_KEEPALIVE void kerbwise_web_hold(int held) {
  kerbwise::web_host().hold(held != 0);
}

// An on-screen key: its key text exactly as the keyboard would send it, given as the
// character code or, with `extended` set, the PC scan code.
extern "C" EMSCRIPTEN_KEEPALIVE void kerbwise_web_screen_key(int code, int extended) {
  using namespace kerbwise;
  web_host().queue(InputEvent::key_text(extended != 0 ? extended_key(code)
                                                      : KeyText(1, static_cast<char>(code))));
}
