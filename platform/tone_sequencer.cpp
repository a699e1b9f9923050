/*
 * Adds up the rests of a tone sequence in one pass, then waits once for their sum; a tempo applies
 * from where it stands and carries over to later calls until reset.
 */
#include "platform/tone_sequencer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace kerbwise {

Task<> ToneSequencer::play_tones(std::string_view sequence) {
  events_.step_boundary();
  HostTime length{};
  for (std::size_t i = 0; i < sequence.size();) {
    const char command = static_cast<char>(std::tolower(static_cast<unsigned char>(sequence[i])));
    ++i;
    int value = 0;
    // Without digits `end` stays put and nothing is skipped; an overflowing number is skipped but
    // sets no tempo or rest.
    const auto [end, error] =
        std::from_chars(sequence.data() + i, sequence.data() + sequence.size(), value);
    const bool has_value = error == std::errc{};
    i = static_cast<std::size_t>(end - sequence.data());
    if (command == 'm' && i < sequence.size()) {
      ++i;  // foreground or background: every sequence here plays in the foreground
    } else if (command == 't' && has_value) {
      // The lower bound also keeps the rest's divisor above zero.
      tempo_ = std::clamp(value, 32, 255);
    } else if (command == 'p' && has_value && value > 0) {
      // A whole note is four quarter-note beats.
      length += HostTime(240'000'000LL / (static_cast<long long>(tempo_) * value));
    }
  }
  co_await events_.pause_for(length);
}

}  // namespace kerbwise
