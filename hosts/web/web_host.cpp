#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/pc/cp437.h"
#include "hosts/web/key_mapping.h"
#include "platform/line_editor.h"
#include "platform/screen.h"

// The page's side (web/bridge.js) is `Module.page`. Nothing here blocks: the trainer returns at
// each wait, and the page's events and its one timer resume it.

// clang-format off
// The whole frame as a view of the module's memory (no copy), and the rows that changed.
EM_JS(void, kerbwise_web_present, (const std::uint8_t* rgba, int width, int height,
                                   int first_row, int row_count), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                      first_row, row_count);
});

// The trainer waits until the page's next event, or `timeout_ms` at the most (-1: no limit);
// the page then calls kerbwise_web_wake.
EM_JS(void, kerbwise_web_sleep, (double timeout_ms), {
  Module.page.sleep(timeout_ms);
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

// The screen's text rows, one string with a line feed between two rows.
EM_JS(void, kerbwise_web_show_text, (const char* rows, int size), {
  Module.page.text(UTF8ToString(rows, size).split('\n'));
});

// The wait hint, one choice at a time: the page shows those keys until the next hint. Every
// text is UTF-8 with its size; `acts_when_the_pause_ends` is 1 where the wait's keys act only
// once the pause on screen is over (a review's slide).
EM_JS(void, kerbwise_web_hint_begin, (const char* kind, int kind_size, const char* scene,
                                      int scene_size, const char* progress, int progress_size,
                                      int most_choices, int acts_when_the_pause_ends), {
  Module.page.hintBegin(UTF8ToString(kind, kind_size), UTF8ToString(scene, scene_size),
                        UTF8ToString(progress, progress_size), most_choices,
                        acts_when_the_pause_ends !== 0);
});

EM_JS(void, kerbwise_web_hint_test, (int right, int tries, int goal), {
  Module.page.hintProgress({ right: right, tries: tries, goal: goal });
});

EM_JS(void, kerbwise_web_hint_review, (int slide, int slides), {
  Module.page.hintProgress({ slide: slide, slides: slides });
});

EM_JS(void, kerbwise_web_hint_choice, (const char* key, int key_size, const char* label,
                                       int label_size, int row, const char* effect,
                                       int effect_size, const char* text, int text_size), {
  Module.page.hintChoice({ key: UTF8ToString(key, key_size),
                           label: UTF8ToString(label, label_size), row: row,
                           effect: UTF8ToString(effect, effect_size),
                           text: UTF8ToString(text, text_size) });
});

EM_JS(void, kerbwise_web_hint_end, (), {
  Module.page.hintEnd();
});

EM_JS(void, kerbwise_web_toggle_fullscreen, (), {
  Module.page.toggleFullscreen();
});
// clang-format on

namespace kerbwise {

// Only the rows that changed since the last frame are converted and put on the canvas, as the
// window scales only those: most frames change a line of text, and a whole page a frame would
// cost the page far more than it shows.
void WebHost::present(const Image& image) {
  const auto width = static_cast<std::size_t>(image.width);
  const bool same_size = image.width == shown_width_ && image.height == shown_height_;
  const auto row_same = [&](int row) {
    const std::size_t at = static_cast<std::size_t>(row) * width;
    return std::equal(image.pixels.begin() + at, image.pixels.begin() + at + width,
                      shown_.begin() + at);
  };
  int first = 0;
  int end = image.height;
  if (same_size) {
    while (first < end && row_same(first)) ++first;
    while (end > first && row_same(end - 1)) --end;
  }
  if (!same_size || first < end) {
    shown_width_ = image.width;
    shown_height_ = image.height;
    shown_.assign(image.pixels.begin(), image.pixels.end());
    rgba_.resize(image.pixels.size() * 4);
    for (std::size_t at = first * width; at < end * width; ++at) {
      const Rgb rgb = kPalette[image.pixels[at] & 0x0F];
      rgba_[4 * at] = rgb.r;
      rgba_[4 * at + 1] = rgb.g;
      rgba_[4 * at + 2] = rgb.b;
      rgba_[4 * at + 3] = 0xFF;
    }
    kerbwise_web_present(rgba_.data(), image.width, image.height, first, end - first);
  }

  std::string rows;
  const auto columns = static_cast<std::size_t>(std::max(image.text_columns, 1));
  for (std::size_t start = 0; start < image.text.size(); start += columns) {
    std::string row =
        utf8_from_cp437(image.text.subspan(start, std::min(columns, image.text.size() - start)));
    row.erase(row.find_last_not_of(' ') + 1);
    if (start > 0) rows += '\n';
    rows += row;
  }
  if (rows != text_rows_) {
    text_rows_ = std::move(rows);
    kerbwise_web_show_text(text_rows_.data(), static_cast<int>(text_rows_.size()));
  }
}

std::optional<InputEvent> WebHost::poll_input() {
  if (pending_.empty()) return std::nullopt;
  InputEvent event = std::move(pending_.front());
  pending_.pop_front();
  return event;
}

void WebHost::start(Trainer& trainer) {
  trainer_ = &trainer;
  wait_ = trainer.start();
  wake();
}

void WebHost::wake() {
  if (trainer_ == nullptr || held_since_ || waking_) return;
  waking_ = true;
  while (!wait_.ended) {
    if (std::optional<InputEvent> event = poll_input()) {
      wait_ = trainer_->resume(std::move(event));
    } else if (wait_.deadline && *wait_.deadline <= now()) {
      wait_ = trainer_->resume(std::nullopt);
    } else {
      break;
    }
  }
  waking_ = false;
  if (wait_.ended) {
    trainer_ = nullptr;
    kerbwise_web_finished();
    return;
  }
  // The page's timers never fire early by more than their rounding, and a wake-up before the
  // deadline only sets the timer again for what is left, so a pause ends on its deadline.
  const double timeout_ms =
      wait_.deadline ? std::ceil(static_cast<double>((*wait_.deadline - now()).count()) / 1000.0)
                     : -1.0;
  kerbwise_web_sleep(timeout_ms);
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
  choices_.assign(hint.choices.begin(), hint.choices.end());
  hint_ = hint;
  hint_.choices = choices_;
  const std::string_view kind = name_of(hint.kind);
  const std::string_view scene = name_of(hint.scene);
  const std::string progress = progress_text(hint.progress);
  kerbwise_web_hint_begin(kind.data(), static_cast<int>(kind.size()), scene.data(),
                          static_cast<int>(scene.size()), progress.data(),
                          static_cast<int>(progress.size()), hint.most_choices,
                          hint.acts_when_the_pause_ends() ? 1 : 0);
  if (const auto* test = std::get_if<TestProgress>(&hint.progress)) {
    kerbwise_web_hint_test(test->right, test->tries, test->goal);
  }
  if (const auto* review = std::get_if<ReviewProgress>(&hint.progress)) {
    kerbwise_web_hint_review(review->slide, review->slides);
  }
  for (const WaitHint::Choice& choice : hint.choices) {
    const std::string key = browser_key_name(choice.key);
    const std::string_view effect = name_of(choice.effect);
    const std::string text = utf8_from_cp437(
        {reinterpret_cast<const std::uint8_t*>(choice.text.data()), choice.text.size()});
    kerbwise_web_hint_choice(key.data(), static_cast<int>(key.size()), choice.label.data(),
                             static_cast<int>(choice.label.size()), choice.row, effect.data(),
                             static_cast<int>(effect.size()), text.data(),
                             static_cast<int>(text.size()));
  }
  kerbwise_web_hint_end();
}

WebHost& web_host() {
  static WebHost host;
  return host;
}

}  // namespace kerbwise

namespace {

// Where the page writes the texts it passes to the calls below, one after the other, each
// ended by a zero byte; grown to what the page asks for.
std::vector<char> page_texts;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* kerbwise_web_texts(int size) {
  page_texts.resize(static_cast<std::size_t>(std::max(size, 1)));
  return page_texts.data();
}

// The page's one door for keys, from the keyboard, an on-screen key or the text field's
// editing keys: KeyboardEvent.key and KeyboardEvent.code (UTF-8) and the modifiers held.
// Queues the key text for the trainer, and returns 1 where the browser must not act on the key
// itself (the trainer acts on it at its current wait), else 0. Alt+Enter switches full screen.
extern "C" EMSCRIPTEN_KEEPALIVE int kerbwise_web_key(const char* key, const char* code, int shift,
                                                     int ctrl, int alt, int meta, int alt_graph) {
  using namespace kerbwise;
  namespace held = browser_modifier;
  const auto modifiers = static_cast<std::uint8_t>(
      (shift != 0 ? held::shift : 0) | (ctrl != 0 ? held::ctrl : 0) | (alt != 0 ? held::alt : 0) |
      (meta != 0 ? held::meta : 0) | (alt_graph != 0 ? held::alt_graph : 0));
  const BrowserKeyMeaning meaning = map_browser_key({key, code, modifiers}, web_host().hint());
  switch (meaning.kind) {
    case BrowserKeyMeaning::Kind::key:
      web_host().queue(InputEvent::key_text(meaning.key));
      break;
    case BrowserKeyMeaning::Kind::dropped:
      web_host().beep();
      break;
    case BrowserKeyMeaning::Kind::toggle_fullscreen:
      kerbwise_web_toggle_fullscreen();
      break;
    case BrowserKeyMeaning::Kind::none:
      break;
  }
  return meaning.browser_default == BrowserDefault::prevent ? 1 : 0;
}

// The page's text field, with what a phone's own keyboard or an input method typed (UTF-8).
extern "C" EMSCRIPTEN_KEEPALIVE void kerbwise_web_text(const char* text) {
  using namespace kerbwise;
  TypedText typed = map_browser_text(text);
  // A paste longer than the name's line is cut one key past it, so that the line editor still
  // beeps that the line is full, but a page of text does not become a page of queued keys.
  const std::size_t most = LineEditor::kMaxLength + 1;
  if (typed.keys.size() > most) typed.keys.resize(most);
  for (KeyText& key : typed.keys) web_host().queue(InputEvent::key_text(std::move(key)));
  if (typed.dropped > 0) web_host().beep();
}

// The page's help is open (1) or closed again (0).
extern "C" EMSCRIPTEN_KEEPALIVE void kerbwise_web_hold(int held) {
  kerbwise::web_host().hold(held != 0);
}

// The trainer runs on with what the calls above queued: after them, when the page's timer for
// the trainer's deadline has fired, and when the page is back at the front.
extern "C" EMSCRIPTEN_KEEPALIVE void kerbwise_web_wake() {
  kerbwise::web_host().wake();
}
