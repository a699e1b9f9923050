#include "platform/random_source.h"

#include <cmath>

namespace kerbwise {

void RandomSource::seed_random(const Host& host) {
  seed(static_cast<std::uint64_t>(std::llround(host.seconds_since_midnight() * 100.0)));
}

void RandomSource::seed(std::uint64_t value) {
  state_ = value ^ 0x6a09e667f3bcc909ULL;
}

double RandomSource::next_random() {
  // SplitMix64: every seed gives a well-mixed stream, even seeds that differ by one.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace kerbwise
